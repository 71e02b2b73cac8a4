#!/usr/bin/env python3
"""Fails when a user-visible text of the window has no finished translation.

Runs lupdate over the window's sources into a copy of each .ts file of the repository, so a
text that is new in the sources (and so not translated yet) shows up as unfinished, then
checks every message: a translation is there, finished, and keeps the source's placeholders
(%1, %2, ...), its line breaks and whether it has a keyboard accelerator (&).
usage: check_translations.py LUPDATE INCLUDE_DIR SOURCE_DIR TS_FILE...
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def problems(path):
    found = []
    for ctx in ET.parse(path).getroot().iter('context'):
        name = ctx.findtext('name')
        for m in ctx.iter('message'):
            source = m.findtext('source') or ''
            tr = m.find('translation')
            text = tr.text or '' if tr is not None else ''
            if m.get('numerus') == 'yes' and tr is not None:
                forms = [f.text or '' for f in tr.iter('numerusform')]
                text = '' if not forms or not all(forms) else forms[-1]
                source = source.replace('%n', '')
                text = text.replace('%n', '')
            where = f'{name}: "{source}"'
            kind = tr.get('type') if tr is not None else 'missing'
            if kind in ('unfinished', 'missing') or not text:
                found.append(f'{where} has no finished translation')
                continue
            if kind in ('vanished', 'obsolete'):
                continue
            if sorted(re.findall(r'%\d', source)) != sorted(re.findall(r'%\d', text)):
                found.append(f'{where}: placeholders differ in "{text}"')
            if source.count('\n') != text.count('\n'):
                found.append(f'{where}: line breaks differ in "{text}"')
            accel = lambda s: bool(re.search(r'&[^&\s]', s))
            if accel(source) != accel(text):
                found.append(f'{where}: accelerator differs in "{text}"')
    return found


def main():
    lupdate, include, sources, *ts_files = sys.argv[1:]
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for ts in ts_files:
            copy = shutil.copy(ts, tmp)
            subprocess.run([lupdate, '-silent', '-no-obsolete', '-locations', 'none', '-I', include,
                            sources,
                            '-ts', copy], check=True)
            for p in problems(copy):
                print(f'{ts}: {p}')
                failed = True
    if not failed:
        print(f'all texts translated in {len(ts_files)} file(s)')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
