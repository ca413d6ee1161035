#!/usr/bin/python3
"""The person's path through the demo edition, read and driven only through AT-SPI, from outside
the process, as a screen reader does. Run by run-reader-test inside its own X server, D-Bus session
and accessibility bus.

Usage: reader_path.py DEMO PATH, where PATH is "person" (every screen from nothing attached to the
result of an update) or "edges" (the failure line and the "not allowed" screen).
Exit 0: passed; 1: a check failed; 77: the demo lacks what the path needs (told why).
"""

import os
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The bindings mark the Action calls deprecated in favour of names this version does not have.
warnings.filterwarnings("ignore", category=DeprecationWarning)

SKIP = 77
# Generous bounds for a loaded machine; every wait ends as soon as its condition holds.
START_BOUND = 30.0
SCREEN_BOUND = 20.0
POLL = 0.05

# The screens' own words, as the pictures show them.
INSTRUCTION = "Press and hold the Reset button (underside) while connecting the USB."
APPLICATION_RUNNING = (
    "The controller is running its application. Press and hold the Reset button (underside) "
    "while connecting the USB."
)
READY = "Ready to update firmware"
UPDATING_STRIP = "Updating... Do not remove the controller !"
UPDATING_PICTURE = "Updating"
SUCCESS = "Update successful"
FAILURE = "Update Failed"

# What a reader is told of each screen: words for the ear, not the pictures' lettering.
SAY_INSTRUCTION = ("Press and hold the Reset button on the underside of the controller while "
                   "connecting the USB.")
SAY_APPLICATION = "The controller is running its application. " + SAY_INSTRUCTION
SAY_READY = "Ready to update firmware."
SAY_UPDATING = "Updating. Do not remove the controller."
SAY_CHECKING = "Written and verified. Checking that the controller restarts. Leave it plugged in."
SAY_UPDATED = "The controller is up to date and running its new firmware."
SAY_SUCCESS = "Update successful."
SAY_FAILURE = "Update failed."
# The demo's receiver is refused for want of the udev rule.
SAY_NOT_ALLOWED = ("The controller is plugged in, but this account may not use it. The firmware "
                   "updater's udev rule is not installed. Install the firmware updater package "
                   "or its udev rule, then unplug the controller and plug it in again.")


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


class Reader:
    """What a screen reader sees of the demo: its tree, its states and the events it raises."""

    def __init__(self, demo, arguments=()):
        Atspi.init()
        # Pressing Update answers only when the run returns: calls wait that long rather than fail
        # after libatspi's 0.8 s.
        Atspi.set_timeout(int(SCREEN_BOUND * 1000), int(START_BOUND * 1000))
        self.events = []
        self.focus = None
        self._listener = Atspi.EventListener.new(self._on_event)
        for kind in (
            "object:state-changed:focused",
            "object:property-change:accessible-description",
            "object:state-changed:showing",
        ):
            self._listener.register(kind)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen([demo, *arguments], env=environment)
        try:
            self.app = self.wait(self._find_app, "the demo on the accessibility bus", START_BOUND)
            self.form = self.wait(lambda: self._top_level("frame"), "the updater window as a frame")
            self.panel = self.wait(lambda: self._top_level_named("Simulated controller"),
                                   "the panel")
        except BaseException:
            self.close()
            raise
        # What each element of the window says; only the window's own description changes.
        self.known = {c: (c.get_role_name(), c.get_name(), c.get_description())
                      for c in children(self.form)}

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()

    # --- events, as a reader receives them

    def _on_event(self, event):
        # Nothing is asked of the demo here: its thread may be blocked, and a reader works from
        # the events and what it already knows of each element.
        source = event.source
        if event.type.startswith("object:state-changed:focused"):
            if event.detail1:
                self.focus = source
            elif self.focus == source:
                self.focus = None
        self.events.append({"type": event.type, "detail": event.detail1, "source": source,
                            "on_focus": source == self.focus})

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait(self, probe, what, bound=SCREEN_BOUND):
        """Polls `probe` until it returns something true; fails, naming `what`, after `bound`."""
        deadline = time.monotonic() + bound
        last_error = None
        while True:
            self.pump()
            try:
                if hasattr(self, "app"):
                    self.app.clear_cache()
                value = probe()
                if value:
                    return value
            except (GLib.Error, CheckFailed) as error:
                last_error = error
            if self.process.poll() is not None:
                raise CheckFailed(f"the demo ended (status {self.process.returncode}) "
                                  f"while waiting for {what}")
            if time.monotonic() > deadline:
                detail = f" ({last_error})" if last_error else ""
                raise CheckFailed(f"not within {bound:.0f} s: {what}{detail}\n{self.describe()}")
            time.sleep(POLL)

    # --- the tree

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def _top_level(self, role):
        for window in children(self.app):
            if window.get_role_name() == role:
                return window
        return None

    def _top_level_named(self, name):
        for window in children(self.app):
            if window.get_name() == name:
                return window
        return None

    def showing(self, role=None):
        return [c for c in children(self.form) if is_showing(c) and (role is None or
                                                                     c.get_role_name() == role)]

    def pictures(self):
        """The names of the pictures up, the background's (always there) left out."""
        return sorted(c.get_name() for c in self.showing("image") if c.get_name() != BACKGROUND)

    def control(self, role, name, window=None):
        for c in children(window or self.form):
            if c.get_role_name() == role and c.get_name() == name:
                return c
        return None

    def focused(self):
        if has_state(self.form, Atspi.StateType.FOCUSED):
            return self.form
        for c in children(self.form):
            if has_state(c, Atspi.StateType.FOCUSED):
                return c
        return None

    def describe(self):
        lines = []
        if not hasattr(self, "form"):
            return "  (the window is not on the bus)"
        try:
            self.app.clear_cache()
            lines.append(f"  window: {self.form.get_role_name()} {self.form.get_name()!r} "
                         f"says {self.form.get_description()!r}")
            for c in self.showing():
                lines.append(f"  showing: {c.get_role_name()} {c.get_name()!r} "
                             f"{c.get_description()!r}")
            focus = self.focused()
            held = f"{focus.get_role_name()} {focus.get_name()!r}" if focus else "nothing"
            lines.append(f"  focus: {held}")
        except GLib.Error as error:
            lines.append(f"  (tree unreadable: {error})")
        return "\n".join(lines)

    # --- acting as the person does

    def press(self, element):
        """A button's own action: Press, or Toggle for one that stays down."""
        names = [element.get_action_name(i) for i in range(element.get_n_actions())]
        action = next((a for a in ("Press", "Toggle") if a in names), None)
        check(action, f"{element.get_name()!r} cannot be pressed, its actions are {names}")
        element.do_action(names.index(action))

    def panel_button(self, name):
        button = (self.control("push button", name, self.panel) or
                  self.control("check box", name, self.panel))
        check(button is not None, f"the panel has no button {name!r}")
        return button

    def key(self, keysym):
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)


BACKGROUND = "Firmware Update"
KEY_RETURN = 0xFF0D


def children(element):
    return [element.get_child_at_index(i) for i in range(element.get_child_count())]


def has_state(element, state):
    return element.get_state_set().contains(state)


def is_showing(element):
    return has_state(element, Atspi.StateType.SHOWING)


def says(reader, element, words):
    """Whether `element` says `words`: by what was known of it, else by asking it now."""
    _, name, description = reader.known.get(element, (None, None, None))
    if words in (name, description):
        return True
    try:
        return words in (element.get_name(), element.get_description())
    except GLib.Error:
        return False


def spoken(reader, since, words):
    """The event since event `since` that brought a reader to `words`, told in words: the focus
    moved to an element that says them. A change of the focused window's description does not
    count: Orca 43 says nothing for it (from Qt 6.4 the event carries no text)."""
    for event in reader.events[since:]:
        source = event["source"]
        if event["type"] == "object:state-changed:focused" and event["detail"] == 1:
            if says(reader, source, words):
                role, name, _ = reader.known.get(source, (None, None, None))
                if role is None:
                    try:
                        role, name = source.get_role_name(), source.get_name()
                    except GLib.Error:
                        role, name = "an element", ""
                return f"focused on {role} {name!r}" if name else f"focused on the {role}"
    return None


class Screen:
    """One screen of the path: the pictures up, and the words a reader must hear."""

    def __init__(self, title, pictures, words, update_shown=False, progress_shown=False):
        self.title = title
        self.pictures = sorted(pictures)
        self.words = words
        self.update_shown = update_shown
        self.progress_shown = progress_shown


NO_DEVICE = Screen("nothing attached", [INSTRUCTION], SAY_INSTRUCTION)
APPLICATION = Screen("application running", [APPLICATION_RUNNING], SAY_APPLICATION)
BOOTLOADER = Screen("bootloader ready", [READY, READY], SAY_READY, update_shown=True)
UPDATING = Screen("updating", [UPDATING_PICTURE, UPDATING_STRIP], SAY_UPDATING,
                  progress_shown=True)
# After the transfer, the wait for the application: the busy picture and the full bar, in words.
CHECKING = Screen("checking the restart", [UPDATING_PICTURE], SAY_CHECKING, progress_shown=True)
SUCCEEDED = Screen("success", [SUCCESS, SUCCESS], SAY_SUCCESS)
# The application after a successful update says so first.
UPDATED = Screen("application running, updated", [APPLICATION_RUNNING],
                 f"{SAY_UPDATED} {SAY_APPLICATION}")
FAILED = Screen("failure", [FAILURE, FAILURE], SAY_FAILURE)


def expect_screen(reader, screen, since):
    """Waits for `screen`, then checks what a reader reads of it and that it was brought to the
    reader by an event after position `since` of the event list."""
    what = f"the {screen.title} screen"
    reader.wait(lambda: reader.pictures() == screen.pictures,
                f"{what}: pictures {screen.pictures}")
    update = reader.control("push button", "Update")
    progress = reader.control("progress bar", "Update progress")
    check(update is not None and progress is not None, "the Update button or the bar is gone")
    check(is_showing(update) == screen.update_shown,
          f"{what}: the Update button is {'not ' if screen.update_shown else ''}showing")
    check(is_showing(progress) == screen.progress_shown,
          f"{what}: the progress bar is {'not ' if screen.progress_shown else ''}showing")
    for picture in reader.showing("image"):
        check(picture.get_description(),
              f"{what}: picture {picture.get_name()!r} has no description")

    def on_the_words():
        focus = reader.focused()
        return focus is not None and screen.words in (focus.get_name(), focus.get_description())

    reader.wait(on_the_words, f"{what}: the focus on an element saying {screen.words!r}")
    event = reader.wait(lambda: spoken(reader, since, screen.words),
                        f"{what}: an event that brings a reader to {screen.words!r}")
    focus = reader.focused()
    print(f"read: {screen.title}: pictures showing {screen.pictures}; window says "
          f"{reader.form.get_description()!r}; focus on {focus.get_role_name()} "
          f"{focus.get_name()!r} ({focus.get_description()!r}); event: {event}", flush=True)


def expect_result(reader, screen, since):
    """The result screen: the window's thread sleeps while it is up, so a reader has only the
    events raised as it came, and what it knew of each element before."""
    what = f"the {screen.title} screen"

    def came_up():
        shown = [reader.known.get(e["source"], (None, None, None)) for e in reader.events[since:]
                 if e["type"] == "object:state-changed:showing" and e["detail"] == 1]
        return all(any(role == "image" and name == picture for role, name, _ in shown)
                   for picture in screen.pictures)

    reader.wait(came_up, f"{what}: pictures {screen.pictures} shown")

    # A failure says why and what to do after its first words, as its line shows them.
    accepted = [screen.words]
    if screen is FAILED:
        accepted += [failure_words(line) for line in [failure_line(reader)] if line]
    event = reader.wait(lambda: next((spoken(reader, since, words) for words in accepted
                                      if spoken(reader, since, words)), None),
                        f"{what}: the focus moved to an element saying one of {accepted!r}")
    print(f"read: {screen.title}: pictures shown {screen.pictures}; event: {event}", flush=True)


def fail_the_next_update(reader):
    """Presses Update through its action, which answers once the run has returned; then, while
    the window waits to judge the run, brings the controller back in its bootloader."""
    reader.press(reader.control("push button", "Update"))
    reader.wait(lambda: reader.control("label", "Controller: running its application",
                                       reader.panel), "the application started after the update")
    reader.press(reader.panel_button("Plug in with Reset held (bootloader)"))


def mark(reader):
    reader.pump()
    return len(reader.events)


def person_path(reader):
    check(reader.form.get_role_name() == "frame", "the updater window is not a frame")
    check(reader.form.get_name(), "the updater window has no name")
    reader.wait(lambda: has_state(reader.form, Atspi.StateType.ACTIVE), "the window active")

    expect_screen(reader, NO_DEVICE, 0)
    # Frames of one screen share its words: the animation alone announces nothing new.
    since = mark(reader)
    reader.wait(lambda: sum(1 for e in reader.events[since:]
                            if e["type"] == "object:state-changed:showing" and e["detail"] == 1
                            and e["source"] != reader.form) >= 2, "two frames of the animation")
    check(not any(e["type"] != "object:state-changed:showing" for e in reader.events[since:]),
          f"the animation raised more than picture changes: {reader.events[since:]}")

    since = mark(reader)
    reader.press(reader.panel_button("Plug in running its application"))
    expect_screen(reader, APPLICATION, since)

    since = mark(reader)
    reader.press(reader.panel_button("Plug in with Reset held (bootloader)"))
    expect_screen(reader, BOOTLOADER, since)

    # By keyboard: the focus is on Update without a key, and Return presses it.
    update = reader.control("push button", "Update")
    check(has_state(update, Atspi.StateType.FOCUSED), "Update does not have the keyboard focus")
    check(has_state(update, Atspi.StateType.ENABLED), "Update is not enabled")
    since = mark(reader)
    reader.key(KEY_RETURN)
    expect_screen(reader, UPDATING, since)
    since = mark(reader)
    expect_screen(reader, CHECKING, since)
    # The idle screen can follow the result before the result is read: both are looked for in
    # the events since the run.
    since = mark(reader)
    expect_result(reader, SUCCEEDED, since)
    expect_screen(reader, UPDATED, since)

    # Through its action; the controller is back in its bootloader when the result is judged.
    since = mark(reader)
    reader.press(reader.panel_button("Plug in with Reset held (bootloader)"))
    expect_screen(reader, BOOTLOADER, since)
    since = mark(reader)
    fail_the_next_update(reader)
    expect_screen(reader, CHECKING, since)
    since = mark(reader)
    expect_result(reader, FAILED, since)
    # The failure's line stays on the device's screen, said before "ready".
    line = reader.wait(lambda: failure_line(reader), "the failure line kept on the ready screen")
    expect_screen(reader, kept_failure(BOOTLOADER, line), since)

    since = mark(reader)
    reader.press(reader.panel_button("Unplug"))
    expect_screen(reader, NO_DEVICE, since)


class Missing(Exception):
    """The demo lacks what a path needs."""


KNOWN_WORDS = {INSTRUCTION, APPLICATION_RUNNING, READY, UPDATING_STRIP, UPDATING_PICTURE, SUCCESS,
               FAILURE, BACKGROUND}


def failure_words(line):
    """What a reader is told of a failure whose line shows `line`."""
    return f"{SAY_FAILURE} {' '.join(line.split())}"


def failure_line(reader):
    """The line under the failure screen that says why, then what to do."""
    lines = [c.get_name() for c in children(reader.form)
             if c.get_role_name() == "label" and "\n" in (c.get_name() or "")]
    return lines[0] if len(lines) == 1 else None


def kept_failure(screen, line):
    """`screen` with the last update's failure line said first."""
    # The line read may still be the result's, or already the device screen's.
    kept = ' '.join(line.split())
    if not kept.startswith("The last update failed."):
        kept = f"The last update failed. {kept}"
    return Screen(f"{screen.title}, after a failure", screen.pictures, f"{kept} {screen.words}",
                  update_shown=screen.update_shown)


def edges_path(reader):
    if reader.control("check box", "Not allowed", reader.panel) is None:
        raise Missing("the demo panel has no \"Not allowed\" button yet")
    if not any(c.get_role_name() == "label" for c in children(reader.form)):
        raise Missing("the window has no failure line yet")
    reader.wait(lambda: has_state(reader.form, Atspi.StateType.ACTIVE), "the window active")
    expect_screen(reader, NO_DEVICE, 0)

    # A receiver this account may not open: its own screen, brought to a reader like the others.
    reader.press(reader.panel_button("Not allowed"))
    since = mark(reader)
    reader.press(reader.panel_button("Plug in with Reset held (bootloader)"))

    def not_allowed_words():
        names = [n for n in reader.pictures() if n not in KNOWN_WORDS]
        return names[0] if len(names) == 1 else None

    reader.wait(not_allowed_words, "a screen picture that is none of the others")
    expect_screen(reader, Screen("not allowed", reader.pictures(), SAY_NOT_ALLOWED), since)
    since = mark(reader)
    reader.press(reader.panel_button("Not allowed"))
    expect_screen(reader, BOOTLOADER, since)

    # A failed update says why.
    since = mark(reader)
    fail_the_next_update(reader)
    expect_screen(reader, CHECKING, since)
    since = mark(reader)
    expect_result(reader, FAILED, since)
    line = reader.wait(lambda: failure_line(reader), "the failure line, why and then what to do")
    why, _, what_to_do = line.partition("\n")
    check(why.strip() and what_to_do.strip(),
          f"the failure line is not why, then what to do: {line!r}")
    event = reader.wait(lambda: spoken(reader, since, failure_words(line)),
                        f"the focus moved to an element saying {failure_words(line)!r}")
    print(f"read: failure line {line!r}; event: {event}", flush=True)


def main():
    demo, path = sys.argv[1], sys.argv[2]
    paths = {"person": person_path, "edges": edges_path}
    reader = None
    try:
        reader = Reader(demo)
        paths[path](reader)
    except CheckFailed as failure:
        print(f"FAILED: {failure}", file=sys.stderr, flush=True)
        return 1
    except Missing as missing:
        print(f"SKIPPED: {missing}", file=sys.stderr, flush=True)
        return SKIP
    finally:
        if reader is not None:
            reader.close()
    print(f"passed: the {path} path", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
