#!/usr/bin/python3
"""What a person hears: the demo edition beside a real Orca whose speech is captured, walked along
the person's path through AT-SPI (a success, a failure, "not allowed", an unplug). Checks, from
what Orca spoke, that every screen's words came, in order, within SPEECH_BOUND of the screen
appearing; that progress is told in steps of 10 %; and that nothing the window says is read out as
punctuation. Run by run-orca-test inside its own X server, D-Bus session, accessibility bus and home.

Usage: orca_path.py DEMO OUT [LANGUAGE]. LANGUAGE (a catalogue of po/) starts the demo with
`--language LANGUAGE` and takes the words listened for from that catalogue; Orca's own words
(roles, "percent") stay English. Writes into OUT: orca.log (Orca's debug log, each line stamped with
the time), heard.tsv (each utterance as the voice got it), table.txt (screen, what Orca said, how
long after the screen appeared). Exit 0: passed; 1: a check failed.

Orca's log is the oracle for what was said and when; the voice is a recorder that takes no time,
so what a patient listener hears later (Orca 43 queues rather than cuts) is not measured here.
"""

import os
import re
import signal
import subprocess
import sys
import time

from catalogue import translator
from reader_path import (APPLICATION_RUNNING, FAILURE, INSTRUCTION, KEY_RETURN, READY, SUCCESS,
                         UPDATING_STRIP, CheckFailed, Reader)

# Every screen's words within this of its appearing, at a load of 2 on a 2-core machine.
SPEECH_BOUND = 1.0
# How long the walk waits for words before it records them as not said and goes on.
WORDS_BOUND = 10.0
ORCA_READY_BOUND = 30.0
SCREEN_BOUND = 30.0
# The walk goes on once Orca has been quiet this long, as a listener would wait.
QUIET = 0.5
POLL = 0.05

class Words:
    """What a listener must hear on each screen, and the pictures that show each screen, in the
    program's language: each message as its catalogue has it, joined as the program joins them."""

    def __init__(self, translate):
        t = translate
        self.instruction = t(INSTRUCTION)
        self.application_running = t(APPLICATION_RUNNING)
        self.ready = t(READY)
        self.updating_strip = t(UPDATING_STRIP)
        self.success = t(SUCCESS)
        self.failure = t(FAILURE)
        # The words for the ear, not the pictures' lettering.
        self.say_nothing_attached = t("Press and hold the Reset button on the underside of the "
                                      "controller while connecting the USB.")
        self.say_application = t("The controller is running its application. Press and hold the "
                                 "Reset button on the underside of the controller while "
                                 "connecting the USB.")
        self.say_ready = t("Ready to update firmware.")
        self.say_updating = t("Updating. Do not remove the controller.")
        self.say_success = t("Update successful.")
        self.say_updated = " ".join((t("The controller is up to date and running its new "
                                       "firmware."), self.say_application))
        not_started = " ".join((
            t("The firmware was written, but the controller did not start it."),
            t("Unplug the controller, hold Reset while plugging it in, and press Update again.")))
        self.say_not_started = f"{t('Update failed.')} {not_started}"
        # The failure's line stays on the device's screen, said before the screen's own words.
        self.say_kept_failure = f"{t('The last update failed.')} {not_started} {self.say_ready}"
        self.say_not_allowed = t("The controller is plugged in, but this account may not use it.")
        self.not_allowed_picture = self.say_not_allowed
        # The demo's panel is in English in every language.
        self.panel_application_started = "Controller: running its application"


# What speech-dispatcher makes of punctuation a listener should not hear.
NOISE = ("dot dot dot", "exclamation", "paren", "dash", "underline", " line ", "bang",
         # and with German punctuation names (its table reads no in-word hyphen at "most")
         "punkt punkt punkt", "ausrufezeichen", "klammer", "strich")
# Updater words whose noise counts; the demo panel's and Orca's own are not the product's.
PRODUCT_WORDS = ("controller", "update", "firmware", "receiver", "quenrath", "reset", "empfänger",
                 "aktualisier")


class Speech:
    """speech-dispatcher with a recording voice, and Orca with a stamped debug log; both run in
    sessions of their own and end, with all they started, by their process group."""

    def __init__(self, out, language=None):
        self.out = out
        # The voice's language, which also chooses the dispatcher's punctuation table.
        self.language = language or "en"
        self.log = os.path.join(out, "orca.log")
        self.heard = os.path.join(out, "heard.tsv")
        self.processes = []

    def start(self, here):
        """Starts both, and waits until Orca says it is on."""
        out = self.out
        config = os.path.join(out, "speechd")
        os.makedirs(os.path.join(config, "modules"), exist_ok=True)
        runtime = os.environ["XDG_RUNTIME_DIR"]
        os.makedirs(os.path.join(runtime, "speech-dispatcher"), exist_ok=True)
        # Debian's own punctuation handling, so that what the voice gets is what a person hears.
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write(f'LogLevel 3\nLogDir "{out}"\nAudioOutputMethod "alsa"\n'
                       'AudioALSADevice "null"\nSymbolsPreproc "char"\n')
            for table in ("gender-neutral", "font-variants", "symbols", "emojis", "orca",
                          "orca-chars"):
                conf.write(f'SymbolsPreprocFile "{table}.dic"\n')
            conf.write(f'AddModule "capture" "sd_generic" "{config}/modules/capture.conf"\n'
                       'DefaultModule capture\n')
            for language in sorted({"en", self.language}):
                conf.write(f'LanguageDefaultModule "{language}" "capture"\n')
            conf.write(f'DefaultLanguage "{self.language}"\n')
        with open(os.path.join(config, "modules", "capture.conf"), "w") as conf:
            conf.write(f'GenericExecuteSynth "{here}/speech-capture \\\'$DATA\\\'"\n')
            for language in sorted({"en", self.language}):
                conf.write(f'GenericLanguage "{language}" "{language}" "utf-8"\n'
                           f'AddVoice "{language}" "MALE1" "capture"\n')
            conf.write('DefaultVoice "capture"\n')
        environment = dict(os.environ, SPEECH_CAPTURE_FILE=self.heard)
        open(self.heard, "w").close()
        self.launch(["speech-dispatcher", "-s", "-C", config, "-c", "unix_socket", "-S",
                    os.path.join(runtime, "speech-dispatcher", "speechd.sock"), "-t", "0"],
                   environment, "speechd.out")
        # Orca takes its voice's language from the locale, as on a person's desktop in that
        # language, and its own words from LANGUAGE: kept English, the words the walk knows.
        orca_environment = dict(os.environ)
        if self.language != "en":
            region = self.language.upper()
            orca_environment.update(LC_ALL=f"{self.language}_{region}.UTF-8", LANGUAGE="en")
        self.orca = self.launch([os.path.join(here, "orca-stamped"), self.log, "-u",
                                os.path.join(out, "orca-settings")], orca_environment,
                                "orca.out")
        deadline = time.monotonic() + ORCA_READY_BOUND
        while not any(text == "Screen reader on." for _, text in self.utterances()):
            if self.orca.poll() is not None:
                raise CheckFailed(f"Orca ended (status {self.orca.returncode}) before it was "
                                  f"ready; see {out}/orca.out")
            if time.monotonic() > deadline:
                raise CheckFailed(f"Orca did not say \"Screen reader on.\" within "
                                  f"{ORCA_READY_BOUND:.0f} s")
            time.sleep(POLL)

    def launch(self, command, environment, output):
        with open(os.path.join(self.out, output), "w") as sink:
            process = subprocess.Popen(command, env=environment, stdout=sink,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def close(self):
        # Orca's SIGTERM handler runs only when an event wakes it; hence the bounded wait.
        for process in reversed(self.processes):
            for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 5.0)):
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    process.wait(grace)
                    break
                except subprocess.TimeoutExpired:
                    pass
            # What the group started, should anything outlive its leader.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def utterances(self):
        """(time, text) of every SPEECH OUTPUT in Orca's log so far, in order."""
        found = []
        open_text = None
        try:
            with open(self.log, errors="replace") as log:
                lines = log.read().split("\n")[:-1]
        except FileNotFoundError:
            return found
        for line in lines:
            stamp, _, text = line.partition(" ")
            if open_text is not None and text.startswith(" " * 18):
                open_text += "\n" + text[18:]
            else:
                match = re.search(r"SPEECH OUTPUT: '(.*)", text)
                if not match:
                    open_text = None
                    continue
                open_text = match.group(1)
                found.append([float(stamp), open_text])
            found[-1][1] = open_text
            # The text ends with its quote, then maybe the voice it was given.
            end = re.search(r"'( voice=\w+)?\s*(\{.*\})?\s*$", open_text)
            if end:
                found[-1][1] = open_text[:end.start()]
                open_text = None
        return [(when, text) for when, text in found]

    def heard_lines(self):
        with open(self.heard, errors="replace") as heard:
            return [line.rstrip("\n").split("\t", 1) for line in heard if "\t" in line]


def flat(text):
    return " ".join(text.split())


class TimedReader(Reader):
    """The reader of the AT-SPI test, noting when each event reached it."""

    def _on_event(self, event):
        super()._on_event(event)
        self.events[-1]["time"] = time.time()


class Walk:
    """The person's path, screen by screen, with what Orca said about each."""

    def __init__(self, reader, speech, words):
        self.reader = reader
        self.speech = speech
        self.words = words
        self.rows = []
        self.said = 0  # utterances before this index belong to screens already checked
        self.updates = []
        reader._listener.register("object:property-change:accessible-value")

    def pump(self):
        self.reader.pump()
        if self.reader.process.poll() is not None:
            raise CheckFailed(f"the demo ended (status {self.reader.process.returncode})")

    def mark(self):
        self.pump()
        return len(self.reader.events), time.time()

    def appeared(self, picture, since):
        """The first picture named `picture` shown after event `since`: (its event, the time)."""
        deadline = time.monotonic() + SCREEN_BOUND
        while True:
            self.pump()
            for index in range(since, len(self.reader.events)):
                event = self.reader.events[index]
                role, name, _ = self.reader.known.get(event["source"], (None, None, None))
                if (event["type"].startswith("object:state-changed:showing") and
                        event["detail"] == 1 and role == "image" and name == picture):
                    return index, event["time"]
            if time.monotonic() > deadline:
                raise CheckFailed(f"not within {SCREEN_BOUND:.0f} s: the picture {picture!r}")
            time.sleep(POLL)

    def screen(self, title, picture, words, since):
        """Waits for the screen whose picture is `picture` to appear after event `since`, then
        for Orca to say `words`; records the row either way."""
        self.hear(self.expect(title, picture, words, since))

    def expect(self, title, picture, words, since):
        """Waits for the screen to appear; what Orca says of it is heard later, by `hear`. A
        screen that follows by itself is looked for from the last one's appearance on."""
        self.last = self.appeared(picture, since[0])
        return title, words, since, self.last[1]

    def hear(self, expected):
        """Waits for Orca to say the words of a screen that appeared; records the row."""
        title, words, since, shown = expected
        deadline = time.monotonic() + WORDS_BOUND
        spoken = None
        while spoken is None and time.monotonic() < deadline:
            self.pump()
            utterances = self.speech.utterances()
            for index in range(self.said, len(utterances)):
                when, text = utterances[index]
                if when >= since[1] and flat(words) in flat(text):
                    spoken = index
                    break
            time.sleep(POLL)
        utterances = self.speech.utterances()
        if spoken is None:
            heard = [text for when, text in utterances[self.said:] if when >= since[1]]
            self.rows.append((title, " / ".join(flat(t) for t in heard) or "(nothing)", None))
        else:
            heard = [flat(text) for when, text in utterances[self.said:spoken + 1]
                     if when >= since[1]]
            self.rows.append((title, " / ".join(heard), utterances[spoken][0] - shown))
            self.said = spoken + 1
        self.settle()

    def settle(self):
        """Until Orca's log has been quiet for QUIET, at most WORDS_BOUND."""
        deadline = time.monotonic() + WORDS_BOUND
        last = None
        while time.monotonic() < deadline:
            self.pump()
            size = os.path.getsize(self.speech.log)
            if size != last:
                last, quiet_since = size, time.monotonic()
            elif time.monotonic() - quiet_since >= QUIET:
                return
            time.sleep(POLL)

    def progress_told(self, since, until):
        """The progress values a reader was told between two marks, and those Orca spoke."""
        values = [e for e in self.reader.events[since[0]:until[0]]
                  if e["type"].startswith("object:property-change:accessible-value")]
        spoken = [text for when, text in self.speech.utterances()
                  if re.fullmatch(r"\d+ percent\.", text) and since[1] <= when <= until[1]]
        return values, spoken

    # --- acting

    def press(self, name):
        self.reader.press(self.reader.panel_button(name))

    def wait_panel(self, label):
        self.reader.wait(lambda: self.reader.control("label", label, self.reader.panel),
                         f"the panel saying {label!r}")


def walk_path(walk):
    reader, w = walk.reader, walk.words
    walk.screen("nothing attached (start)", w.instruction, w.say_nothing_attached, (0, 0.0))

    since = walk.mark()
    walk.press("Plug in running its application")
    walk.screen("application running", w.application_running, w.say_application, since)

    since = walk.mark()
    walk.press("Plug in with Reset held (bootloader)")
    walk.screen("bootloader ready", w.ready, w.say_ready, since)

    # By the keyboard, as a person does.
    since = walk.mark()
    reader.key(KEY_RETURN)
    walk.screen("updating", w.updating_strip, w.say_updating, since)
    walk.screen("success", w.success, w.say_success, walk.last)
    walk.updates.append((since, walk.mark()))
    walk.screen("application running (after the success)", w.application_running,
                w.say_updated, walk.last)

    since = walk.mark()
    walk.press("Plug in with Reset held (bootloader)")
    walk.screen("bootloader ready", w.ready, w.say_ready, since)

    # Written, but the controller is back in its bootloader, not its application, when the
    # result is judged.
    since = walk.mark()
    reader.key(KEY_RETURN)
    updating = walk.expect("updating", w.updating_strip, w.say_updating, since)
    walk.wait_panel(w.panel_application_started)
    walk.press("Plug in with Reset held (bootloader)")
    walk.hear(updating)
    walk.screen("failure", w.failure, w.say_not_started, walk.last)
    walk.updates.append((since, walk.mark()))
    walk.screen("bootloader ready (after the failure)", w.ready, w.say_kept_failure, walk.last)

    since = walk.mark()
    walk.press("Unplug")
    walk.screen("nothing attached (unplugged)", w.instruction, w.say_nothing_attached, since)

    # This account's rights taken away, then the receiver plugged in again.
    walk.press("Not allowed")
    since = walk.mark()
    walk.press("Plug in with Reset held (bootloader)")
    walk.screen("not allowed", w.not_allowed_picture, w.say_not_allowed, since)

    since = walk.mark()
    walk.press("Unplug")
    walk.screen("nothing attached (unplugged from not allowed)", w.instruction,
                w.say_nothing_attached, since)


def judge(walk):
    """Every failed check, in words."""
    failures = []
    for title, said, after in walk.rows:
        if after is None:
            failures.append(f"{title}: its words were not said within {WORDS_BOUND:.0f} s")
        elif after > SPEECH_BOUND:
            failures.append(f"{title}: its words came {after:.2f} s after the screen, over "
                            f"{SPEECH_BOUND:.1f} s")
    for since, until in walk.updates:
        values, spoken = walk.progress_told(since, until)
        if len(values) > 11:
            failures.append(f"an update told a reader {len(values)} progress values, "
                            "more than one per 10 %")
        percents = [int(text.split()[0]) for text in spoken]
        off_steps = [text for text in spoken if int(text.split()[0]) % 10]
        if off_steps:
            failures.append(f"progress spoken off the 10 % steps: {off_steps}")
        elif percents != sorted(percents):
            failures.append(f"progress spoken going back: {spoken}")
    for when, text in walk.speech.heard_lines():
        lowered = f" {text.lower()} "
        if any(word in lowered for word in PRODUCT_WORDS):
            noise = [word.strip() for word in NOISE if word in lowered]
            if noise:
                failures.append(f"heard punctuation as {noise}: {text!r}")
    caption_told = [text for _, text in walk.speech.utterances() if "Quenrath" in text]
    if len(caption_told) > 1:
        failures.append(f"the firmware caption was said {len(caption_told)} times, not once")
    return failures


def write_table(walk, out):
    lines = ["| screen | what Orca said | after the screen appeared |", "| --- | --- | --- |"]
    for title, said, after in walk.rows:
        # Orca can speak before the walk hears of the screen: no later than that, then.
        when = "not said" if after is None else f"{max(after, 0.0):.2f} s"
        lines.append(f"| {title} | {said} | {when} |")
    table = "\n".join(lines) + "\n"
    with open(os.path.join(out, "table.txt"), "w") as file:
        file.write(table)
    print(table, flush=True)


def main():
    demo, out = sys.argv[1], sys.argv[2]
    language = sys.argv[3] if len(sys.argv) > 3 else None
    here = os.path.dirname(os.path.abspath(__file__))
    speech = reader = walk = None
    failures = []
    try:
        words = Words(translator(language))
        speech = Speech(out, language)
        speech.start(here)
        reader = TimedReader(demo, ["--language", language] if language else [])
        walk = Walk(reader, speech, words)
        walk_path(walk)
    except CheckFailed as failure:
        failures.append(str(failure))
    finally:
        if reader is not None:
            reader.close()
        if speech is not None:
            speech.close()
    if walk is not None:
        write_table(walk, out)
        failures = judge(walk) + failures
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr, flush=True)
    if not failures:
        print("passed: every screen spoken within the bound", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
