# Sourced by the kernel tests: Debian's kernel fetched into the user's cache, QEMU's accelerator
# chosen by measuring it, and a guest booted under a watch that ends it when its console falls
# silent. The caller defines `say` (a line of its log) and sets `work` (a folder of its own) first.

guest_cache=${XDG_CACHE_HOME:-$HOME/.cache}/firmware-updater/kernel
qemu=$(command -v qemu-system-x86_64 || true)

# What each guest asks of each accelerator. Under TCG's SMAP, Wine's code faults in the guest
# kernel; under KVM, Wine wants the host's CPU as it is.
declare -A linux_accel=([kvm]="-accel kvm" [tcg]="-accel tcg")
declare -A wine_accel=([kvm]="-accel kvm -cpu host" [tcg]="-accel tcg -cpu max,smap=off")

# KVM counts only if it brings a guest to its init this fast: TCG does so in a few seconds here,
# while a nested KVM that stalls can take minutes, or forever.
probe_bound=${KERNEL_TEST_PROBE_BOUND:-15}
# A boot whose console shows nothing for this long is ended: the first line comes once the
# kernel has started init; later lines come from the guest's own steps.
first_line_limit=${KERNEL_TEST_FIRST_LINE_LIMIT:-60}

apt_run=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/apt-run

# download_packages PACKAGE=VERSION...: Debian's packages into a new folder, `download`.
download_packages() {
    download=$(mktemp -d)
    (cd "$download" && timeout 600 apt-get download -q "$@" >/dev/null 2>&1) ||
        { rm -rf "$download"; say "FAILED: could not download $*"; exit 1; }
}

# fetch_kernel MODULE...: Debian's current kernel, as an ELF (`$kernel/vmlinux`) and the named
# modules, unpacked by hand (installing the package would spend minutes on an initrd we do not
# need) and kept in the user's cache by package and version. Sets `kernel`.
fetch_kernel() {
    local package version missing=() module file vmlinuz offset patterns
    package=$(apt-cache depends linux-image-amd64 2>/dev/null |
              awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    if [[ -z "$package" ]]; then
        "$apt_run" update -q >/dev/null
        package=$(apt-cache depends linux-image-amd64 |
                  awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    fi
    version=$(apt-cache show --no-all-versions "$package" | awk '/^Version:/ {print $2; exit}')
    kernel=$guest_cache/${package}_$version
    for module in "$@"; do [[ -f "$kernel/$module.ko" ]] || missing+=("$module"); done
    if [[ -f "$kernel/vmlinux" && ${#missing[@]} -eq 0 ]]; then
        say "kernel $package $version"
        return
    fi
    say "downloading $package $version"
    mkdir -p "$kernel"
    download_packages "$package=$version"
    patterns=('./boot/vmlinuz-*')
    for module in "$@"; do patterns+=("*/$module.ko*"); done
    dpkg-deb --fsys-tarfile "$download"/*.deb | tar -x -C "$download" --wildcards "${patterns[@]}"
    for module in "$@"; do
        file=$(find "$download" -name "$module.ko*" | head -n 1)
        case "$file" in
            *.xz) xz -dc "$file" >"$kernel/$module.ko.new" ;;
            "") rm -rf "$download"; say "FAILED: no $module module in $package"; exit 1 ;;
            *) cp "$file" "$kernel/$module.ko.new" ;;
        esac
        mv "$kernel/$module.ko.new" "$kernel/$module.ko"
    done
    # QEMU boots the ELF inside the XZ-compressed bzImage directly (PVH), which saves seconds.
    vmlinuz=$(ls "$download"/boot/vmlinuz-*)
    for offset in $(LC_ALL=C grep -obUaP '\xFD7zXZ\x00' "$vmlinuz" | cut -d: -f1); do
        tail -c +$((offset + 1)) "$vmlinuz" | xz -dc >"$kernel/vmlinux.new" 2>/dev/null || true
        is_elf "$kernel/vmlinux.new" && break
    done
    rm -rf "$download"
    is_elf "$kernel/vmlinux.new" ||
        { rm -f "$kernel/vmlinux.new"; say "FAILED: no ELF kernel inside $package"; exit 1; }
    mv "$kernel/vmlinux.new" "$kernel/vmlinux"
    say "kernel $package $version"
}
is_elf() { [[ "$(head -c 4 "$1" 2>/dev/null | od -An -tx1 | tr -d ' ')" == 7f454c46 ]]; }

# A machine without a CPU is enough to learn whether QEMU can start with an accelerator at all.
qemu_starts() {
    [[ -n "$qemu" ]] || return 1
    [[ $1 != kvm || -w /dev/kvm ]] || return 1
    echo quit | timeout 60 "$qemu" -machine none -accel "$1" -display none -monitor stdio \
        -serial none -nodefaults >/dev/null 2>&1
}

# The console's lines of text: the firmware's escape codes alone are no sign of a guest.
console_lines() {
    tr -d '\r' <"$1" 2>/dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | grep -c '[[:graph:]]' || true
}

# probe_boot OPTIONS: seconds (to a tenth) from QEMU's start to a tiny init's first line, in
# `probe_seconds`; fails if it takes longer than `probe_bound`.
probe_boot() {
    local tree=$work/probe console=$work/probe-console.log pid start
    if [[ ! -f $work/probe.cpio ]]; then
        rm -rf "$tree"
        mkdir -p "$tree/bin"
        cp /bin/busybox "$tree/bin/busybox"
        printf '#!/bin/busybox sh\n/bin/busybox echo probe: init reached\n/bin/busybox reboot -f\n' \
            >"$tree/init"
        chmod +x "$tree/init"
        (cd "$tree" && find . | cpio -o -H newc --quiet) >"$work/probe.cpio"
    fi
    : >"$console"
    start=$(date +%s%N)
    # shellcheck disable=SC2086  # the options are words
    "$qemu" $1 -m 256M -smp 1 -display none -no-reboot -net none -serial "file:$console" \
        -monitor none -kernel "$kernel/vmlinux" -initrd "$work/probe.cpio" \
        -append "console=ttyS0 panic=-1 quiet loglevel=3" </dev/null >/dev/null 2>&1 &
    pid=$!
    probe_seconds=""
    while :; do
        if grep -q 'probe: init reached' "$console"; then
            probe_seconds=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN {printf "%.1f", ns / 1e9}')
            break
        fi
        # Looked at once more after QEMU has ended, as the line may have come just before.
        kill -0 "$pid" 2>/dev/null || grep -q 'probe: init reached' "$console" || break
        (($(date +%s%N) - start < probe_bound * 1000000000)) || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -n $probe_seconds ]]
}

# choose_accel: sets `accel` (kvm or tcg) and says why; exits 0 with SKIPPED where QEMU cannot
# start. KERNEL_TEST_ACCEL=kvm|tcg forces one. Where KERNEL_TEST_ACCEL_CHOICE names a file, a
# choice already in it is taken as it stands and a new one is written there, so that the tests of
# one run share one choice.
choose_accel() {
    local choice_file=${KERNEL_TEST_ACCEL_CHOICE:-} kvm_said="" option
    accel_forced=""
    if [[ -n ${KERNEL_TEST_ACCEL:-} ]]; then
        case $KERNEL_TEST_ACCEL in
            kvm | tcg) ;;
            *) say "KERNEL_TEST_ACCEL is kvm or tcg, not $KERNEL_TEST_ACCEL"; exit 2 ;;
        esac
        accel=$KERNEL_TEST_ACCEL
        accel_forced=1
        qemu_starts "$accel" || { say "FAILED: QEMU cannot start with $accel here"; exit 1; }
        say "accelerator $accel, as KERNEL_TEST_ACCEL says"
        return
    fi
    if [[ -n $choice_file && -s $choice_file ]]; then
        read -r accel <"$choice_file"
        say "accelerator $accel, as measured before this test: $(tail -n +2 "$choice_file")"
        return
    fi
    if ! qemu_starts tcg; then
        say "SKIPPED: qemu-system-x86_64 cannot run here"
        exit 0
    fi
    accel=tcg
    if qemu_starts kvm; then
        accel=kvm
        # Both guests' options, as either may be the one that stalls.
        for option in "${linux_accel[kvm]}" "${wine_accel[kvm]}"; do
            if probe_boot "$option"; then
                kvm_said+="${kvm_said:+, }$probe_seconds s with $option"
            else
                accel=tcg
                kvm_said="KVM did not bring the guest to its init within $probe_bound s ($option)"
                break
            fi
        done
    else
        kvm_said="KVM is not available here"
    fi
    if [[ $accel == kvm ]]; then
        accel_reason="KVM brought the guest to its init in $kvm_said (bound $probe_bound s)"
    elif probe_boot "${wine_accel[tcg]}"; then
        accel_reason="$kvm_said; TCG did in $probe_seconds s"
    else
        accel_reason="$kvm_said; nor did TCG within $probe_bound s, which is taken all the same"
    fi
    say "accelerator $accel: $accel_reason"
    remember_accel
}
remember_accel() {
    [[ -n ${KERNEL_TEST_ACCEL_CHOICE:-} ]] || return 0
    mkdir -p "$(dirname "$KERNEL_TEST_ACCEL_CHOICE")"
    printf '%s\n%s\n' "$accel" "$accel_reason" >"$KERNEL_TEST_ACCEL_CHOICE"
}

# watched_boot LIMIT SILENCE CONSOLE QEMU-ARGUMENT...: QEMU with the chosen accelerator's options
# (`accel_options`, the caller's table) and the given arguments, ended after LIMIT seconds in all
# or once the console has shown no new line for SILENCE seconds (`first_line_limit` before its
# first). Sets `boot_status` (QEMU's, or 124 at the limit), `boot_stalled` and `boot_seconds`.
watched_boot() {
    local limit=$1 silence=$2 console=$3 pid start lines seen=0 last_change quiet longest=0
    shift 3
    local -n options=$accel_options
    : >"$console"
    boot_stalled=""
    start=$SECONDS
    last_change=$SECONDS
    # shellcheck disable=SC2086  # the options are words
    "$qemu" ${options[$accel]} "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        lines=$(console_lines "$console")
        if ((lines != seen)); then
            seen=$lines
            last_change=$SECONDS
        fi
        quiet=$((SECONDS - last_change))
        ((quiet > longest)) && longest=$quiet
        if ((seen == 0 && quiet > first_line_limit || seen > 0 && quiet > silence)); then
            boot_stalled=1
            break
        fi
        ((SECONDS - start < limit)) || break
        sleep 1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        sleep 2
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        boot_status=124
    else
        boot_status=0
        wait "$pid" || boot_status=$?
    fi
    boot_seconds=$((SECONDS - start))
    if [[ -n $boot_stalled ]]; then
        say "the guest stalled: no console line for $quiet s after $seen lines ($accel)"
    else
        say "QEMU ended with status $boot_status after $boot_seconds s ($accel); its console's" \
            "longest silence $longest s of $silence allowed"
    fi
}

# boot_guest LIMIT SILENCE CONSOLE QEMU-ARGUMENT...: watched_boot, and once more with TCG if a
# measured KVM choice stalls anyway; that choice is then remembered for the next test of the run.
boot_guest() {
    say "booting ($accel, at most $1 s; ended if its console shows no line in $first_line_limit s," \
        "or no new one in $2 s)"
    watched_boot "$@"
    if [[ -n $boot_stalled && $accel == kvm && -z $accel_forced ]]; then
        accel=tcg
        accel_reason="KVM stalled in a guest after passing its probe"
        remember_accel
        say "booting once more with TCG, as KVM stalled"
        watched_boot "$@"
    fi
}
