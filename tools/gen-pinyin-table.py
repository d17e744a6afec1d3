#!/usr/bin/env python3
"""Writes src/core/pinyin_gb2312_level2.inc: the upper-case pinyin initial of
every GB2312 level-2 character (lead byte 0xD8..0xF7, trail byte 0xA1..0xFE),
as 32 string literals of 94 letters each, a blank where there is no letter.

Level-2 characters are ordered by radical and stroke count, not by reading,
so unlike level 1 their initials cannot be derived from the code; this table
supplies them.

Readings come from the Unihan database of the Debian package unicode-data
(/usr/share/unicode/Unihan_Readings.txt.bz2): kMandarin (the customary
reading) first, else kHanyuPinyin, kXHC1983, kHanyuPinlu. Each GB2312 code is
decoded with Python's own 'gb2312' codec. Standard library only.

Usage:
    python3 tools/gen-pinyin-table.py [--unihan PATH] [--check-level1]

--check-level1 also compares the fixed level-1 boundaries used by
PinyinInitial() with Unihan and lists the characters that disagree; the
boundaries themselves are not changed.
"""
import argparse
import bz2
import os
import sys
import unicodedata

DEFAULT_UNIHAN = '/usr/share/unicode/Unihan_Readings.txt.bz2'
FIELDS = ('kMandarin', 'kHanyuPinyin', 'kXHC1983', 'kHanyuPinlu')

# First code of each initial among the level-1 characters (Lookup.cpp).
LEVEL1 = [
    (0xB0A1, 'A'), (0xB0C5, 'B'), (0xB2C1, 'C'), (0xB4EE, 'D'), (0xB6EA, 'E'),
    (0xB7A2, 'F'), (0xB8C1, 'G'), (0xB9FE, 'H'), (0xBBF7, 'J'), (0xBFA6, 'K'),
    (0xC0AC, 'L'), (0xC2E8, 'M'), (0xC4C3, 'N'), (0xC5B6, 'O'), (0xC5BE, 'P'),
    (0xC6DA, 'Q'), (0xC8BB, 'R'), (0xC8F6, 'S'), (0xCBFA, 'T'), (0xCDDA, 'W'),
    (0xCEF4, 'X'), (0xD1B9, 'Y'), (0xD4D1, 'Z'),
]


def load_readings(path):
    """{code point: {field: raw value}} for the fields we use."""
    readings = {}
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if not line.startswith('U+'):
                continue
            cp, field, value = line.rstrip('\n').split('\t', 2)
            if field in FIELDS:
                readings.setdefault(int(cp[2:], 16), {})[field] = value
    return readings


def syllables(field, value):
    """The readings of one field, in the order the field gives them."""
    out = []
    for item in value.split():
        if field in ('kHanyuPinyin', 'kXHC1983'):
            # "10001.010:yī,yí" / "1351.020:yī"
            item = item.split(':', 1)[-1]
            out.extend(item.split(','))
        elif field == 'kHanyuPinlu':
            # "yī(32747)"
            out.append(item.split('(', 1)[0])
        else:
            out.append(item)
    return [s for s in out if s]


def initial(syllable):
    """Upper-case first letter of a pinyin syllable, tone marks removed."""
    base = unicodedata.normalize('NFD', syllable)
    for ch in base:
        if 'a' <= ch.lower() <= 'z':
            return ch.upper()
    return ' '


def letter_of(cp, readings):
    fields = readings.get(cp, {})
    for field in FIELDS:
        if field in fields:
            s = syllables(field, fields[field])
            if s:
                return initial(s[0])
    return ' '


def decode(lead, trail):
    try:
        ch = bytes([lead, trail]).decode('gb2312')
    except UnicodeDecodeError:
        return None
    return ch if len(ch) == 1 else None


def level1_letter(code):
    letter = None
    for first, l in LEVEL1:
        if code >= first:
            letter = l
    return letter


def check_level1(readings):
    """Lists level-1 characters whose boundary letter is none of their readings."""
    bad = []
    for lead in range(0xB0, 0xD8):
        for trail in range(0xA1, 0xFF):
            ch = decode(lead, trail)
            if ch is None:
                continue
            code = (lead << 8) | trail
            want = level1_letter(code)
            fields = readings.get(ord(ch), {})
            letters = set()
            for field in FIELDS:
                if field in fields:
                    letters.update(initial(s) for s in syllables(field, fields[field]))
            first = letter_of(ord(ch), readings)
            if want not in letters:
                bad.append((code, ch, want, first, ''.join(sorted(letters))))
            elif first != want:
                bad.append((code, ch, want, first, ''.join(sorted(letters)) + ' (other reading)'))
    hard = [b for b in bad if not b[4].endswith('(other reading)')]
    print('level 1: %d characters whose customary reading differs from the boundary letter, '
          '%d of them with no reading of that letter at all' % (len(bad), len(hard)))
    for code, ch, want, first, letters in bad:
        print('  0x%04X %s boundary %s, Unihan %s, all readings %s' % (code, ch, want, first, letters))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--unihan', default=DEFAULT_UNIHAN)
    ap.add_argument('--out', default=os.path.join(here, '..', 'src', 'core', 'pinyin_gb2312_level2.inc'))
    ap.add_argument('--check-level1', action='store_true')
    args = ap.parse_args()

    if not os.path.exists(args.unihan):
        sys.exit('%s not found (apt-get install unicode-data)' % args.unihan)
    readings = load_readings(args.unihan)

    rows = []
    blanks = []
    for lead in range(0xD8, 0xF8):
        row = []
        for trail in range(0xA1, 0xFF):
            ch = decode(lead, trail)
            c = letter_of(ord(ch), readings) if ch else ' '
            if c == ' ':
                blanks.append('0x%02X%02X%s' % (lead, trail, ' ' + ch if ch else ' (unassigned)'))
            row.append(c)
        assert len(row) == 94
        rows.append(''.join(row))

    with open(args.out, 'w', encoding='ascii', newline='\n') as f:
        f.write('// Generated by tools/gen-pinyin-table.py; do not edit, run\n')
        f.write('//     python3 tools/gen-pinyin-table.py\n')
        f.write('// to regenerate. Pinyin initials of the GB2312 level-2 characters:\n')
        f.write('// one string per lead byte 0xD8..0xF7, one letter per trail byte\n')
        f.write('// 0xA1..0xFE, a blank where there is no letter. Characters decoded with\n')
        f.write("// Python's gb2312 codec; readings from the Unihan database of the Debian\n")
        f.write('// package unicode-data (%s),\n' % os.path.basename(args.unihan))
        f.write('// kMandarin first, else kHanyuPinyin, kXHC1983, kHanyuPinlu.\n')
        for lead, row in zip(range(0xD8, 0xF8), rows):
            f.write('"%s", // 0x%02X\n' % (row, lead))

    print('wrote %s: %d rows, %d entries without a letter' % (os.path.normpath(args.out), len(rows), len(blanks)))
    for b in blanks:
        print('  no letter:', b)
    if args.check_level1:
        check_level1(readings)


if __name__ == '__main__':
    main()
