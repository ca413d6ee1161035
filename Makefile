# The project's vocabulary: each target installs what it needs, then builds with the CMake presets.
# `run` and `demo` build only their program; the other targets build the whole tree.
.PHONY: all build run demo test test-asan reader-test bench fuzz screenshots art kernel-test package clean
.PHONY: lint
.PHONY: windows windows-test

# Builds and test runs use as many jobs as the machine has cores unless the caller says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(shell nproc)
export CTEST_PARALLEL_LEVEL ?= $(shell nproc)

all: build

build:
	scripts/install-deps build
	cmake --preset default -DUPDATER_BUILD_TESTS=ON
	cmake --build --preset default

# The program alone: its packages, and it and what it links. A fresh tree is configured without
# the tests, whose packages it does not need; a tree that has them keeps them.
configure-program = test -f build/CMakeCache.txt || cmake --preset default -DUPDATER_BUILD_TESTS=OFF

run:
	scripts/install-deps program
	$(configure-program)
	cmake --build --preset default --target firmware-updater
	build/bin/firmware-updater

demo:
	scripts/install-deps program
	$(configure-program)
	cmake --build --preset default --target firmware-updater-demo
	build/bin/firmware-updater-demo

test: build
	scripts/install-deps a11y
	ctest --preset default -LE orca

# clang-format's check over every C++ file, clang-tidy (.clang-tidy) over every Linux source: the
# lint build only configures, with the Qt view's sources each its own unit in compile_commands.json.
lint:
	scripts/install-deps build lint
	cmake --preset lint
	scripts/lint

# What a real Orca says on each screen; apart from `test`, as it did not pass ten runs in ten
# every time on a loaded 2-core machine (docs/testing.md, "Screen readers"). There Orca's own
# handling of one focus change can take more than the second allowed, so a failed walk is walked
# once more; two failures in a row fail.
reader-test: build
	scripts/install-deps reader
	ctest --preset default -L orca --repeat until-pass:2

# Without the Orca test: what Orca says is measured on the product's build, not ASan's slower one.
test-asan:
	scripts/install-deps build
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan -LE orca

bench: build
	build/bin/update-bench
	build/bin/image-load-bench
	build/bin/receive-wait
	build/bin/window-responsiveness

art: build
	build/bin/render-art build/art

# Each libFuzzer target for FUZZ_SECONDS (default 60); any finding fails.
fuzz:
	scripts/install-deps build fuzz
	scripts/run-fuzzers $(FUZZ_SECONDS)

# Both guests boot with the accelerator measured for the first (KERNEL_TEST_ACCEL=kvm|tcg forces one).
accel-choice = KERNEL_TEST_ACCEL_CHOICE=$(CURDIR)/build/kernel-test/accel-choice
kernel-test: build
	rm -f build/kernel-test/accel-choice
	$(accel-choice) tests/kernel/run-kernel-test
	$(MAKE) windows
	$(accel-choice) tests/kernel/run-wine-kernel-test

# The Debian package in build/, and the Windows edition's zip in build-windows/.
package: build windows
	scripts/install-deps package
	cmake --build --preset default --target package
	cmake --build --preset windows --target package

# The package as Debian checks it: lintian's errors and warnings, each program's hardening; the
# zip's contents and each of its programs' imports.
.PHONY: package-check
package-check: package
	scripts/install-deps package-check
	scripts/check-package
	scripts/check-windows-zip

# Every screen of the window, through the demo edition under Xvfb, at device pixel ratio 1 and 2;
# the Windows edition's under Wine, from its window test's grabs.
screenshots: build windows
	scripts/install-deps screenshots wine-window
	mkdir -p docs/screenshots
	QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
		build/bin/firmware-updater-demo --screenshots docs/screenshots
	QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x2048x24" \
		build/bin/firmware-updater-demo --screenshots docs/screenshots
	scripts/language-screenshots docs/screenshots/languages
	tests/windows/run-wine-window-tests --save docs/screenshots/windows

# The Windows edition (64-bit), cross-built with mingw-w64 into build-windows/: isp-trace.exe,
# embed-firmware.exe and the test suites below the window, each one static file.
# Its window's pictures are render-art's (Qt, so the Linux build's), rendered first.
windows:
	scripts/install-deps windows program
	$(configure-program)
	cmake --build --preset default --target render-art
	build/bin/render-art build-windows/art.new
	build/bin/render-art --layers build-windows/art.new/layers
	mkdir -p build-windows/art/layers
	# Only changed pictures are copied, so that an unchanged picture relinks nothing.
	cd build-windows/art.new && for f in *.* layers/*; do \
		cmp -s "$$f" "../art/$$f" || cp "$$f" "../art/$$f"; done
	cmake --preset windows -DUPDATER_ART_DIR=$(CURDIR)/build-windows/art
	cmake --build --preset windows

# The Windows build's include check (src/win32/ is checked there); its suites under Wine, against the Linux build's counts and isp-trace's output; then its window,
# through the demo edition: each screen against render-art's, and an update clicked and keyed.
windows-test: build windows
	scripts/install-deps wine-window
	scripts/check-library-includes build-windows/library-links.txt
	tests/windows/run-wine-tests
	tests/windows/run-wine-window-tests

clean:
	rm -rf build build-asan build-fuzz build-lint build-windows
