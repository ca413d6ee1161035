#!/usr/bin/env python3
"""Writes stand_in.hex, the image the repository ships in place of the maker's firmware.

Run by hand and commit the result; the build only reads it. The bytes mean nothing: a vector
table whose reset entry is the image's start address, then seeded pseudo-random bytes, the last
four chosen so that the device's checksum after programming comes out at the expected value.
"""
import pathlib
import sys

IMAGE_LENGTH = 20940  # 0x51CC: 1,308 records of 16 bytes and one of 12
RECORD_BYTES = 16
RESET_ENTRY = 0x000000D5  # Thumb bit set
STACK_TOP = 0x20000800
DEFAULT_HANDLER = 0x000000D7
VECTOR_COUNT = 48  # 16 system entries and 32 interrupts
RESERVED_VECTORS = {4, 5, 6, 7, 8, 9, 10, 12, 13}
PAGE_BYTES = 512  # the device sums whole pages, erased bytes reading 0xFF
DEVICE_CHECKSUM = 0xF858
ADJUSTED_BYTES = 4
FIRST_SEED = 0x5EED


def xorshift32(state):
    while True:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        yield state & 0xFF


def vector_table():
    table = bytearray()
    for index in range(VECTOR_COUNT):
        if index == 0:
            entry = STACK_TOP
        elif index == 1:
            entry = RESET_ENTRY
        elif index in RESERVED_VECTORS:
            entry = 0
        else:
            entry = DEFAULT_HANDLER
        table += entry.to_bytes(4, "little")
    return table


def device_checksum(image):
    padded = -(-len(image) // PAGE_BYTES) * PAGE_BYTES
    return (sum(image) + 0xFF * (padded - len(image))) & 0xFFFF


def image_bytes():
    """The first seed whose last bytes can absorb the difference to the checksum wins."""
    table = vector_table()
    seed = FIRST_SEED
    while True:
        random = xorshift32(seed)
        body = bytearray(table)
        body += bytes(next(random) for _ in range(IMAGE_LENGTH - len(table) - ADJUSTED_BYTES))
        missing = (DEVICE_CHECKSUM - device_checksum(body + bytes(ADJUSTED_BYTES))) & 0xFFFF
        if missing <= 0xFF * ADJUSTED_BYTES:
            share, rest = divmod(missing, ADJUSTED_BYTES)
            body += bytes(share + (1 if i < rest else 0) for i in range(ADJUSTED_BYTES))
            assert device_checksum(body) == DEVICE_CHECKSUM
            return body
        seed += 1


def record(address, record_type, data):
    fields = bytes([len(data), address >> 8, address & 0xFF, record_type]) + data
    checksum = -sum(fields) & 0xFF
    return ":" + (fields + bytes([checksum])).hex().upper()


def hex_lines(image):
    lines = [record(0, 4, bytes(2))]
    for address in range(0, len(image), RECORD_BYTES):
        lines.append(record(address, 0, image[address:address + RECORD_BYTES]))
    lines.append(record(0, 5, RESET_ENTRY.to_bytes(4, "big")))
    lines.append(record(0, 1, b""))
    return lines


def main():
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).with_name("stand_in.hex"))
    # The final newline leaves the empty last line that the maker's image ends with too.
    target.write_text("\n".join(hex_lines(image_bytes())) + "\n", newline="\n")


if __name__ == "__main__":
    main()
