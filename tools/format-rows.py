#!/usr/bin/env python3
"""Rewrites every data/rows/*.json file with one row per line, so the
delivered rows read like a table and diff line by line."""
import glob, json, os

root = os.path.join(os.path.dirname(__file__), '..', 'src')
for path in sorted(glob.glob(os.path.join(root, '*', 'data', '**', 'rows', '*.json'), recursive=True)):
    with open(path, encoding='utf-8') as f:
        d = json.load(f)
    dump = lambda v: json.dumps(v, ensure_ascii=False)
    lines = ['{', '  "table": %s,' % dump(d['table']), '  "columns": %s,' % dump(d['columns']), '  "rows": [']
    rows = d['rows']
    for i, r in enumerate(rows):
        lines.append('    ' + dump(r) + (',' if i + 1 < len(rows) else ''))
    lines += ['  ]', '}']
    extra = set(d) - {'table', 'columns', 'rows'}
    if extra:
        raise SystemExit('%s: unknown keys %s' % (path, extra))
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
