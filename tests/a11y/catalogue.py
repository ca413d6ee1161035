"""The program's words in a language, read from its catalogue in po/, so that a walk in another
language listens for exactly what the program says there."""

import ast
import os

PO_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "po")


def read_catalogue(path):
    """{(context, English): translation} of each translated message of a .po file."""
    found, current, field = {}, {}, None
    with open(path, encoding="utf-8") as po:
        lines = po.read().split("\n") + [""]
    for line in lines:
        if line.startswith(("msgctxt ", "msgid ", "msgstr ")):
            field, _, rest = line.partition(" ")
            current[field] = ast.literal_eval(rest)  # a C string, as Python reads it
        elif line.startswith('"') and field:
            current[field] += ast.literal_eval(line)
        elif not line.strip():
            if current.get("msgid") and current.get("msgstr"):
                found[(current.get("msgctxt"), current["msgid"])] = current["msgstr"]
            current, field = {}, None
    return found


def translator(language):
    """The lookup of `language` (None: English); it fails on a message the catalogue lacks, as
    the walk would otherwise listen for English words the program never says."""
    if language is None:
        return lambda english, context=None: english
    messages = read_catalogue(os.path.join(PO_FOLDER, f"{language}.po"))

    def translate(english, context=None):
        if (context, english) not in messages:
            raise KeyError(f"po/{language}.po has no translation of {english!r}")
        return messages[(context, english)]

    return translate
