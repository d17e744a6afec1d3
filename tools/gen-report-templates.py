#!/usr/bin/env python3
"""Writes the delivered report templates (src/reports/templates/*.qxr) and
the print-menu rows that carry them (src/reports/data/rows/DicPrint.json,
DicPrints.json). Templates are plain XML in the engine's own format (see
docs/report-templates.md); this script only saves typing for the many
similar list reports. Standard library only.

Usage: python3 tools/gen-report-templates.py
"""
import json
import os
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.join(os.path.dirname(__file__), '..', 'src', 'reports')
OUT = os.path.join(ROOT, 'templates')

# ---------------------------------------------------------------- helpers
_names = {}


def uniq(prefix):
    _names[prefix] = _names.get(prefix, 0) + 1
    return '%s%d' % (prefix, _names[prefix])


def name_of(ds):
    return "IIF(Trim(%s) <> '', %s, %s)" % (f(ds, 'QuosGoodsName'), f(ds, 'QuosGoodsName'), f(ds, 'GoodsName'))


def spec_of(ds):
    return "IIF(Trim(%s) <> '', '　' + %s, '')" % (f(ds, 'GoodsSpec'), f(ds, 'GoodsSpec'))


def discount_of(ds):
    return "IIF((%s = 1) or (Trim(Str(%s)) = ''), '', FormatFloat('0.###', %s))" % ((f(ds, 'QuosDiscount'),) * 3)


def attrs(d):
    return ''.join(' %s=%s' % (k, quoteattr(str(v).lower() if isinstance(v, bool) else
                                            ('%g' % v if isinstance(v, float) else str(v))))
                   for k, v in d.items() if v is not None)


def text(content, left, top, width, height, name=None, **kw):
    a = {'name': name or uniq('Memo'), 'left': left, 'top': top, 'width': width, 'height': height}
    a.update(kw)
    return '    <text%s>%s</text>' % (attrs(a), escape(content))


def line(left, top, width, height, name=None, **kw):
    a = {'name': name or uniq('Line'), 'left': left, 'top': top, 'width': width, 'height': height}
    a.update(kw)
    return '    <line%s/>' % attrs(a)


def rect(left, top, width, height, name=None, **kw):
    a = {'name': name or uniq('Rect'), 'left': left, 'top': top, 'width': width, 'height': height}
    a.update(kw)
    return '    <rect%s/>' % attrs(a)


def picture(left, top, width, height, name=None, **kw):
    a = {'name': name or uniq('Picture'), 'left': left, 'top': top, 'width': width, 'height': height}
    a.update(kw)
    return '    <picture%s/>' % attrs(a)


def band(type_, name, height, objects, **kw):
    a = {'type': type_, 'name': name, 'height': height}
    a.update(kw)
    return '  <band%s>\n%s\n  </band>' % (attrs(a), '\n'.join(objects)) if objects else '  <band%s/>' % attrs(a)


def report(name, bands, paper='A4', landscape=False, margins=(15, 12, 15, 12), width=None, height=None):
    p = {'paper': paper}
    if width:
        p = {'paper': 'custom', 'width': width, 'height': height}
    if landscape:
        p['orientation'] = 'landscape'
    p.update(dict(zip(('left', 'top', 'right', 'bottom'), margins)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<report version="1"%s>\n  <page%s/>\n%s\n</report>\n'
            % (attrs({'name': name}), attrs(p), '\n'.join(bands)))


def f(ds, field):
    return '%s."%s"' % (ds, field)


def company_head(width, top=0):
    """Company name, address and telephone centred over the page width."""
    c = '企业资料'
    return [
        picture(0, top, 22, 14, name='CompanyLogo', source='logo'),
        text('[%s]' % f(c, 'CoCnName'), 0, top, width, 8, name='CompanyName', font='黑体', size=15, bold=True, align='center'),
        text('地址：[%s]　电话：[%s]　传真：[%s]' % (f(c, 'CoCnAddress'), f(c, 'CoTel'), f(c, 'CoFax')),
             0, top + 8, width, 5, name='CompanyAddress', size=8.5, align='center', color='#333333'),
        line(0, top + 14, width, 0, name='HeadRule', borderWidth=1.2),
    ]


def page_footer(width, left_text='[企业资料."CoCnName"]'):
    return band('pageFooter', 'PageFooter', 8, [
        line(0, 1, width, 0, borderWidth=0.3, borderColor='#888888'),
        text(left_text, 0, 2, width / 2, 5, size=8, color='#555555'),
        text('第 [Page#] 页 / 共 [TotalPages#] 页', width / 2, 2, width / 2, 5, size=8, align='right', color='#555555'),
    ])


# A column of a list: caption, expression (without brackets), width in mm,
# kind: text | num | money | date | datetime
def col(caption, expr, width, kind='text'):
    return (caption, expr, width, kind)


def cells(columns, top, height, ds, header=False, size=9):
    out = []
    x = 0.0
    for caption, expr, width, kind in columns:
        if header:
            out.append(text(caption, x, top, width, height, border='all', fill='#e8edf3', bold=True, size=size,
                            align='center', growToBottom=True))
        else:
            kw = {'border': 'all', 'size': size, 'growToBottom': True, 'stretch': True, 'padding': 0.8}
            if kind in ('num', 'money'):
                kw['align'] = 'right'
                kw['format'] = '#,##0.00' if kind == 'money' else '#,##0.##'
            elif kind == 'date':
                kw['dateFormat'] = 'yyyy-MM-dd'
                kw['align'] = 'center'
            elif kind == 'datetime':
                kw['dateFormat'] = 'yyyy-MM-dd HH:mm'
                kw['align'] = 'center'
            elif kind == 'center':
                kw['align'] = 'center'
            out.append(text('[%s]' % expr, x, top, width, height, **kw))
        x += width
    return out


def fit_columns(columns, width):
    """Scales the columns to the width left beside the 10 mm 序号 column;
    the last one takes what rounding leaves, so none reaches the margin."""
    scale = (width - 10) / sum(c[2] for c in columns)
    columns = [(c[0], c[1], round(c[2] * scale, 1), c[3]) for c in columns]
    last = columns[-1]
    columns[-1] = (last[0], last[1], round(width - 10 - sum(c[2] for c in columns[:-1]), 1), last[3])
    return columns


def list_report(title, ds, columns, landscape=False, totals=(), subtitle=None, header_ds=None, header_fields=()):
    """A register printed as a table: title, optional header fields of a
    current row, column titles on every page, one row per record, totals."""
    width = 267 if landscape else 180
    columns = fit_columns(columns, width)
    title_objs = company_head(width) + [
        text(title, 0, 17, width, 10, name='Title', font='黑体', size=16, bold=True, align='center'),
        text('打印日期：[FormatDateTime(\'yyyy-MM-dd\', Date)]　　制表人：[操作员资料."OperatorName"]', 0, 27, width, 5,
             name='PrintInfo', size=8.5, align='right'),
    ]
    h = 33
    if header_fields:
        for i, (label, field) in enumerate(header_fields):
            x = (i % 2) * width / 2
            y = h + (i // 2) * 6
            title_objs.append(text('%s：[%s]' % (label, f(header_ds, field)), x, y, width / 2, 6, size=9.5))
        h += ((len(header_fields) + 1) // 2) * 6 + 2
    bands = [band('reportTitle', 'ReportTitle', h, title_objs),
             band('columnHeader', 'ColumnHeader', 8, [text('序号', 0, 0, 10, 8, border='all', fill='#e8edf3', bold=True,
                                                          size=9, align='center')] +
                  [o.replace('left="', 'left="', 1) for o in shift(cells(columns, 0, 8, ds, header=True), 10)],
                  printOnEveryPage=True),
             band('masterData', 'MasterData', 7, [text('[Line#]', 0, 0, 10, 7, border='all', size=9, align='center',
                                                       growToBottom=True)] +
                  shift(cells(columns, 0, 7, ds), 10), dataset=ds, stretch=True)]
    foot = [text('共 [COUNT(MasterData)] 条', 0, 0, 60, 7, size=9, bold=True)]
    for caption, expr in totals:
        foot.append(text('%s合计：[FormatFloat(\'#,##0.00\', SUM(%s, MasterData))]' % (caption, expr), 60, 0 + 7 * (len(foot) - 1),
                         width - 60, 7, size=9, bold=True, align='right'))
    bands.append(band('masterFooter', 'MasterFooter', 7 * max(1, len(foot) - 1) + 1, foot))
    bands.append(page_footer(width))
    return report(title, bands, landscape=landscape, margins=(15, 12, 15, 12))


def shift(objs, dx):
    """Moves generated cells right by dx mm (they start at 0)."""
    out = []
    for o in objs:
        i = o.index(' left="') + 7
        j = o.index('"', i)
        out.append(o[:i] + ('%g' % (float(o[i:j]) + dx)) + o[j:])
    return out


def master_detail(title, head_ds, head_fields, line_ds, columns, money_field=None, landscape=False):
    """One document per page: header fields of a record, then its lines."""
    width = 267 if landscape else 180
    columns = fit_columns(columns, width)
    head = company_head(width) + [text(title, 0, 17, width, 10, name='Title', font='黑体', size=16, bold=True, align='center')]
    y = 29
    for i, (label, field, kind) in enumerate(head_fields):
        x = (i % 2) * width / 2
        yy = y + (i // 2) * 6.5
        fmt = {}
        if kind == 'date':
            fmt['dateFormat'] = 'yyyy-MM-dd'
        if kind == 'money':
            fmt['format'] = '#,##0.00'
        head.append(text('%s：[%s]' % (label, f(head_ds, field)), x, yy, width / 2, 6.5, size=10, **fmt))
    y += ((len(head_fields) + 1) // 2) * 6.5 + 2
    head.append(text('序号', 0, y, 10, 8, border='all', fill='#e8edf3', bold=True, size=9, align='center'))
    head += shift(cells(columns, y, 8, line_ds, header=True), 10)
    y += 8
    bands = [band('masterData', 'Document', y, head, dataset=head_ds),
             band('detailData', 'Lines', 7, [text('[Line#]', 0, 0, 10, 7, border='all', size=9, align='center', growToBottom=True)] +
                  shift(cells(columns, 0, 7, line_ds), 10), dataset=line_ds, stretch=True)]
    foot = []
    if money_field:
        foot = [text('合计金额（大写）：[FloatToCnMoney(SUM(%s, Lines))]' % f(line_ds, money_field), 0, 1, width * 0.65, 8,
                     size=10, bold=True, border='all', padding=1.5),
                text('小写：¥[FormatFloat(\'#,##0.00\', SUM(%s, Lines))]' % f(line_ds, money_field), width * 0.65, 1,
                     width * 0.35, 8, size=10, bold=True, border='all', align='right', padding=1.5)]
    foot.append(text('制单：[%s]' % f(head_ds, next((h[1] for h in head_fields if h[1].endswith('Maker')), 'Maker')),
                     0, 11, width / 3, 6, size=9.5))
    foot.append(text('审核：____________', width / 3, 11, width / 3, 6, size=9.5))
    foot.append(text('签收：____________', 2 * width / 3, 11, width / 3, 6, size=9.5))
    # After each document's lines; each document on its own page.
    bands.append(band('detailFooter', 'DocumentFooter', 18, foot, pageBreakAfter=True))
    bands.append(page_footer(width))
    return report(title, bands, landscape=landscape)


def form_report(title, ds, rows, memo_fields=(), width=180, signatures=()):
    """A single-record form, one record per page: labelled cells in a grid."""
    objs = company_head(width) + [text(title, 0, 17, width, 10, name='Title', font='黑体', size=17, bold=True, align='center')]
    y = 31
    for row in rows:
        x = 0.0
        for label, field, span, kind in row:
            w = width * span
            objs.append(text(label, x, y, 24, 9, border='all', fill='#f0f3f7', align='center', size=9.5, bold=True))
            fmt = {}
            if kind == 'date':
                fmt['dateFormat'] = 'yyyy-MM-dd'
            elif kind == 'datetime':
                fmt['dateFormat'] = 'yyyy-MM-dd HH:mm'
            elif kind == 'num':
                fmt['format'] = '#,##0.##'
            objs.append(text('[%s]' % f(ds, field), x + 24, y, w - 24, 9, border='all', size=10, padding=1.2, **fmt))
            x += w
        y += 9
    for label, field, h in memo_fields:
        objs.append(text(label, 0, y, 24, h, border='all', fill='#f0f3f7', align='center', size=9.5, bold=True))
        objs.append(text('[%s]' % f(ds, field), 24, y, width - 24, h, border='all', size=10, valign='top', padding=1.5))
        y += h
    y += 4
    for i, label in enumerate(signatures):
        objs.append(text('%s：________________' % label, i * width / max(1, len(signatures)), y, width / max(1, len(signatures)), 7, size=10))
    y += 8
    bands = [band('masterData', 'Form', y, objs, dataset=ds, pageBreakAfter=True), page_footer(width)]
    return report(title, bands)


# ------------------------------------------------------------ quote/contract
def document(kind):
    contract = kind == 'contract'
    head = '合同列表' if contract else '报价列表'
    items = '合同项目' if contract else '报价项目'
    parts = '合同项目构件' if contract else '报价项目构件'
    W = 180
    t = []
    t += company_head(W)
    t.append(text('购 销 合 同' if contract else '报　价　单', 0, 17, W, 11, name='Title', font='黑体', size=20, bold=True, align='center'))
    if contract:
        info = [('需方（甲方）', 'ClientName'), ('合同编号', 'QuoACode'), ('地址', 'ClientAddress'), ('签订日期', 'QuoDate'),
                ('联系人', 'QuoClientContact'), ('签订地点', 'QuoPayPlace'), ('电话', 'QuoClientTel'), ('合同主题', 'QuoTitle')]
    else:
        info = [('客户名称', 'ClientName'), ('报价单号', 'QuoACode'), ('联系人', 'QuoClientContact'), ('报价日期', 'QuoDate'),
                ('电话', 'QuoClientTel'), ('有效期至', 'QuoVDate'), ('传真', 'QuoClientFax'), ('币种', 'QuoCoin')]
    y = 30
    for i, (label, field) in enumerate(info):
        x = 0 if i % 2 == 0 else 112
        w = 112 if i % 2 == 0 else 68
        kw = {'dateFormat': 'yyyy年M月d日'} if field in ('QuoDate', 'QuoVDate') else {}
        t.append(text('%s：[%s]' % (label, f(head, field)), x, y + (i // 2) * 6, w, 6, size=10, name='Info%d' % (i + 1), **kw))
    y += 4 * 6 + 1
    if contract:
        t.append(text('供方（乙方）：[企业资料."CoCnName"]', 0, y, W, 6, size=10, name='Supplier'))
        y += 6
        t.append(text('经甲乙双方友好协商，就下列货物的买卖达成如下协议：', 0, y, W, 6, size=10, name='Preamble'))
        y += 7
    else:
        t.append(text('主题：[%s]' % f(head, 'QuoTitle'), 0, y, W, 6, size=10, name='Subject'))
        y += 8
    cols = [('序号', 10), ('名称及规格', 66), ('数量', 16), ('单价', 22), ('折扣', 14), ('金额', 28), ('备注', 24)]
    bands = [band('reportTitle', 'ReportTitle', y, t)]
    x = 0
    ch = []
    for c, w in cols:
        ch.append(text(c, x, 0, w, 8, border='all', fill='#e8edf3', bold=True, align='center', size=9.5,
                       name='DiscountTitle' if c == '折扣' else None))
        x += w
    bands.append(band('columnHeader', 'ColumnHeader', 8, ch, printOnEveryPage=True))
    row = [
        text('[Line#]', 0, 0, 10, 7, border='all', align='center', growToBottom=True, size=9.5, name='ItemNo'),
        # The line's own name (the goods' name when it has none), then the goods' 规格.
        text('[%s][%s]' % (name_of(items), spec_of(items)), 10, 0, 66, 7, border='all', stretch=True, growToBottom=True, size=9.5,
             padding=1, name='ItemName'),
        text('[%s]' % f(items, 'QuosNumber'), 76, 0, 16, 7, border='all', align='right', format='#,##0.##', growToBottom=True,
             size=9.5, padding=1, name='ItemNumber'),
        text('[%s]' % f(items, 'QuosPrice'), 92, 0, 22, 7, border='all', align='right', format='#,##0.00', growToBottom=True,
             size=9.5, padding=1, name='ItemPrice'),
        # A discount factor other than 1 (no discount) is printed as it is.
        text('[%s]' % discount_of(items), 114, 0, 14, 7, border='all', align='right', growToBottom=True, size=9.5, padding=1,
             name='ItemDiscount'),
        text('[%s]' % f(items, 'QuosMoney'), 128, 0, 28, 7, border='all', align='right', format='#,##0.00', growToBottom=True,
             size=9.5, padding=1, name='ItemMoney'),
        text('[%s]' % f(items, 'QuosMemo'), 156, 0, 24, 7, border='all', stretch=True, growToBottom=True, size=8.5, padding=1,
             name='ItemMemo'),
    ]
    bands.append(band('masterData', 'Items', 7, row, dataset=items, stretch=True))
    comp = [
        text('', 0, 0, 10, 6, border='left right', growToBottom=True, name='PartNo'),
        text('└ [%s][%s]' % (name_of(parts), spec_of(parts)), 10, 0, 66, 6, border='all', stretch=True, growToBottom=True,
             size=8.5, padding=1, color='#444444', name='PartName', fill='#fafafa'),
        text('[%s]' % f(parts, 'QuosNumber'), 76, 0, 16, 6, border='all', align='right', format='#,##0.##', size=8.5, padding=1,
             growToBottom=True, color='#444444', name='PartNumber', fill='#fafafa'),
        text('', 92, 0, 88, 6, border='all', growToBottom=True, name='PartRest', fill='#fafafa'),
    ]
    bands.append(band('detailData', 'Parts', 6, comp, dataset=parts, stretch=True))
    total = 'SUM(%s, Items)' % f(items, 'QuosMoney')
    bands.append(band('masterFooter', 'Totals', 16, [
        text('合计', 0, 0, 128, 8, border='all', bold=True, align='center', size=10, fill='#f5f7fa', name='TotalCaption'),
        text('¥[FormatFloat(\'#,##0.00\', %s)]' % total, 128, 0, 52, 8, border='all', bold=True, align='right', size=10,
             padding=1.5, fill='#f5f7fa', name='TotalMoney'),
        text('合计人民币（大写）：[FloatToCnMoney(%s)]' % total, 0, 8, 180, 8, border='all', bold=True, size=10, padding=1.5,
             name='TotalUpper'),
    ]))
    s = []
    y = 3
    if contract:
        clauses = [('一、交货方式及地点', '[%s]　[%s]' % (f(head, 'QuoDeliverMode'), f(head, 'QuoDeliverPlace'))),
                   ('二、付款方式', '[%s]；预付款 [FormatFloat(\'#,##0.00\', %s)] 元。' % (f(head, 'QuoPayMode'), f(head, 'QuoPrepayMents'))),
                   ('三、质量要求', '[%s]' % f(head, 'QuoParagraph01')),
                   ('四、违约责任', '[%s]' % f(head, 'QuoParagraph02')),
                   ('五、其他约定', '[%s]' % f(head, 'QuoParagraph03'))]
    else:
        clauses = [('付款方式', '[%s]' % f(head, 'QuoPayMode')),
                   ('交货方式', '[%s]　交货地点：[%s]' % (f(head, 'QuoDeliverMode'), f(head, 'QuoDeliverPlace'))),
                   ('报价说明', '[%s]' % f(head, 'QuoMemo')),
                   ('补充条款', '[%s]' % f(head, 'QuoParagraph01'))]
    for i, (label, content) in enumerate(clauses):
        s.append(text('%s：%s' % (label, content), 0, y, 180, 6, size=10, stretch=True, name='Clause%d' % (i + 1)))
        y += 6
    y += 4
    if contract:
        for i, (side, name_, rows) in enumerate([
                ('需方（甲方）', '[%s]' % f(head, 'ClientName'),
                 [('地址', f(head, 'ClientAddress')), ('电话', f(head, 'ClientTel')), ('开户银行', f(head, 'ClientBank')),
                  ('账号', f(head, 'ClientZh')), ('税号', f(head, 'ClientTax'))]),
                ('供方（乙方）', '[企业资料."CoCnName"]',
                 [('地址', '企业资料."CoCnAddress"'), ('电话', '企业资料."CoTel"'), ('开户银行', '企业资料."CoBankName"'),
                  ('账号', '企业资料."CoBankAccount"'), ('税号', '企业资料."CoTax"')])]):
            x = i * 92
            s.append(text('%s：%s' % (side, name_), x, y, 88, 6, size=10, bold=True, name='Party%d' % (i + 1)))
            for k, (label, expr) in enumerate(rows):
                s.append(text('%s：[%s]' % (label, expr), x, y + 6 + k * 5.5, 88, 5.5, size=9, name='Party%dLine%d' % (i + 1, k + 1)))
            s.append(text('代表签字（盖章）：', x, y + 36, 88, 6, size=10, name='Party%dSign' % (i + 1)))
            s.append(text('日期：　　年　　月　　日', x, y + 43, 88, 6, size=10, name='Party%dDate' % (i + 1)))
        y += 50
    else:
        s.append(text('报价人：[%s]　　电话：[企业资料."CoTel"]　　邮箱：[企业资料."CoEmail"]' % f(head, 'Quoter'), 0, y, 120, 6,
                      size=10, name='Quoter'))
        s.append(text('客户确认（签章）：', 120, y, 60, 6, size=10, name='Confirm'))
        s.append(text('日期：　　年　　月　　日', 120, y + 14, 60, 6, size=10, name='ConfirmDate'))
        y += 22
    bands.append(band('summary', 'Summary', y, s, stretch=True))
    bands.append(page_footer(180, left_text='[%s]' % f(head, 'QuoACode')))
    return report('购销合同' if contract else '报价单', bands)


# ------------------------------------------------------------ bank forms
def amount_boxes(expr, left, top, box_w, h, places=11, size=11):
    """Digits of an amount in the boxes of a pre-printed form, 亿 … 分: the
    元, 角 and 分 boxes always hold a digit, higher boxes only when the
    amount reaches them, and the box before the first digit holds ¥."""
    n = 'Round(%s * 100)' % expr
    objs = []
    for j in range(places):
        p = 10 ** (places - 1 - j)   # value in fen of this box
        digit = "Copy(FormatFloat('%s', %s), %d, 1)" % ('0' * places, n, j + 1)
        if p <= 100:
            content = '[%s]' % digit
        elif p == 1000:
            content = "[IIF(%s >= 1000, %s, '¥')]" % (n, digit)
        else:
            content = "[IIF(%s >= %d, %s, IIF(%s >= %d, '¥', ''))]" % (n, p, digit, n, p // 10)
        objs.append(text(content, left + j * box_w, top, box_w, h, align='center', size=size, wrap=False,
                         name='Digit%d' % (j + 1), font='黑体', padding=0))
    return objs


def cheque():
    """转账支票 front (正联), 175 x 80 mm, printed onto the bank's form:
    only the variable data, at the positions of the pre-printed boxes."""
    d = '票据列表'
    o = [
        text('[DateToCnYear(%s)]' % f(d, 'PjDate'), 38, 9, 22, 6, name='DateYear', size=11, align='center'),
        text('[DateToCnMonth(%s)]' % f(d, 'PjDate'), 66, 9, 14, 6, name='DateMonth', size=11, align='center'),
        text('[DateToCnDate(%s)]' % f(d, 'PjDate'), 86, 9, 14, 6, name='DateDay', size=11, align='center'),
        text('[%s]' % f(d, 'PjFkBank'), 126, 9, 46, 6, name='PayingBank', size=9.5),
        text('[%s]' % f(d, 'PjSkComp'), 24, 17, 100, 6, name='Payee', size=11),
        text('[%s]' % f(d, 'PjFkZh'), 126, 17, 46, 6, name='DrawerAccount', size=9.5),
        text('[FloatToCnMoney(%s)]' % f(d, 'PjMoney'), 28, 26, 78, 10, name='AmountUpper', size=11, valign='middle'),
    ]
    o += amount_boxes(f(d, 'PjMoney'), 111.5, 28, 5.4, 7)
    o += [
        text('[%s]' % f(d, 'PjUse'), 22, 39, 60, 6, name='Purpose', size=10),
        text('[%s]' % f(d, 'PjPassword'), 120, 39, 50, 6, name='Password', size=11, font='黑体'),
    ]
    return report('转账支票', [band('masterData', 'Cheque', 70, o, dataset=d, pageBreakAfter=True)],
                  width=175, height=80, margins=(0, 0, 0, 0))


def wire_voucher():
    """电汇凭证 (bank wire form), 210 x 101 mm: remitter and payee
    columns, upper-case amount and boxed digits, purpose."""
    d = '票据列表'
    o = [
        text('[DateToCnYear(%s)]' % f(d, 'PjDate'), 78, 14, 16, 6, name='DateYear', size=10, align='center'),
        text('[DateToCnMonth(%s)]' % f(d, 'PjDate'), 98, 14, 12, 6, name='DateMonth', size=10, align='center'),
        text('[DateToCnDate(%s)]' % f(d, 'PjDate'), 114, 14, 12, 6, name='DateDay', size=10, align='center'),
        text('[%s]' % f(d, 'PjFkComp'), 34, 24, 66, 7, name='RemitterName', size=10),
        text('[%s]' % f(d, 'PjFkZh'), 34, 32, 66, 7, name='RemitterAccount', size=10),
        text('[%s]' % f(d, 'PjFkProvince'), 40, 40, 20, 7, name='RemitterProvince', size=10, align='center'),
        text('[%s]' % f(d, 'PjFkCity'), 70, 40, 22, 7, name='RemitterCity', size=10, align='center'),
        text('[%s]' % f(d, 'PjFkBank'), 34, 48, 66, 7, name='RemitterBank', size=10),
        text('[%s]' % f(d, 'PjSkComp'), 131, 24, 70, 7, name='PayeeName', size=10),
        text('[%s]' % f(d, 'PjSkZh'), 131, 32, 70, 7, name='PayeeAccount', size=10),
        text('[%s]' % f(d, 'PjSkProvince'), 137, 40, 20, 7, name='PayeeProvince', size=10, align='center'),
        text('[%s]' % f(d, 'PjSkCity'), 167, 40, 22, 7, name='PayeeCity', size=10, align='center'),
        text('[%s]' % f(d, 'PjSkBank'), 131, 48, 70, 7, name='PayeeBank', size=10),
        text('[FloatToCnMoney(%s)]' % f(d, 'PjMoney'), 30, 58, 108, 9, name='AmountUpper', size=11),
    ]
    o += amount_boxes(f(d, 'PjMoney'), 141, 59, 5.3, 7, size=10)
    o += [text('[%s]' % f(d, 'PjUse'), 131, 70, 70, 7, name='Purpose', size=10),
          text('[%s]' % f(d, 'PjRemark'), 131, 78, 70, 7, name='Remark', size=9)]
    return report('电汇凭证', [band('masterData', 'Voucher', 95, o, dataset=d, pageBreakAfter=True)],
                  width=210, height=101, margins=(0, 0, 0, 0))


def work_card():
    d = '工卡列表'
    o = [rect(0, 0, 86, 54, borderWidth=0.8, borderColor='#1f4e79'),
         rect(0, 0, 86, 11, fill='#1f4e79', border='none'),
         text('[企业资料."CoCnName"]', 2, 1, 82, 9, name='Company', size=11, bold=True, color='#ffffff', align='center', font='黑体'),
         text('照片', 5, 16, 22, 28, align='center', size=8, color='#999999', name='PhotoHint'),
         picture(5, 16, 22, 28, name='Photo', source='field', field='[%s]' % f(d, 'EadPhoto'), keepAspect='true'),
         rect(5, 16, 22, 28, borderWidth=0.5, borderColor='#999999', name='PhotoBox'),
         text('姓名：[%s]' % f(d, 'EadName'), 31, 15, 53, 7, size=11, bold=True, name='Name'),
         text('部门：[%s]' % f(d, 'EadDept'), 31, 23, 53, 6, size=9.5, name='Dept'),
         text('职位：[%s]' % f(d, 'EadPosition'), 31, 30, 53, 6, size=9.5, name='Position'),
         text('工号：[%s]' % f(d, 'EadCardID'), 31, 37, 53, 6, size=9.5, name='CardID'),
         text('入职：[%s]' % f(d, 'EadJoinDate'), 31, 44, 53, 6, size=8.5, dateFormat='yyyy-MM-dd', name='JoinDate')]
    return report('工作证', [band('masterData', 'Card', 54, o, dataset=d, pageBreakAfter=True)],
                  width=86, height=54, margins=(0, 0, 0, 0))


def label():
    d = '标签列表'
    o = [rect(1, 1, 98, 58, borderWidth=0.6),
         text('[%s]' % f(d, 'LbText01'), 4, 3, 92, 10, size=14, bold=True, font='黑体', name='Line1'),
         line(4, 14, 92, 0, borderWidth=0.4),
         text('[%s]' % f(d, 'LbText02'), 4, 16, 92, 7, size=10.5, name='Line2'),
         text('[%s]' % f(d, 'LbText03'), 4, 23, 92, 7, size=10.5, name='Line3'),
         text('[%s]' % f(d, 'LbText04'), 4, 30, 92, 7, size=10.5, name='Line4'),
         text('数量：[%s]' % f(d, 'LbNumber01'), 4, 38, 44, 7, size=10.5, format='#,##0.##', name='Number1'),
         text('日期：[%s]' % f(d, 'LbDate01'), 50, 38, 46, 7, size=10.5, dateFormat='yyyy-MM-dd', name='Date1'),
         text('[%s]' % f(d, 'LbMemo01'), 4, 46, 92, 12, size=9, valign='top', name='Memo1')]
    return report('标签', [band('masterData', 'Label', 60, o, dataset=d, pageBreakAfter=True)],
                  width=100, height=60, margins=(0, 0, 0, 0))


def label_sheet():
    """A4 sheet of 2 × 7 labels of 105 × 42 mm, filled row by row."""
    d = '标签列表'
    o = [rect(2, 1.5, 101, 39, borderWidth=0.3, borderColor='#bbbbbb', name='Frame'),
         text('[%s]' % f(d, 'LbText01'), 5, 3, 95, 8, size=12, bold=True, font='黑体', name='Line1'),
         line(5, 11.5, 95, 0, borderWidth=0.4, name='Rule'),
         text('[%s]' % f(d, 'LbText02'), 5, 13, 95, 5.5, size=9.5, name='Line2'),
         text('[%s]' % f(d, 'LbText03'), 5, 18.5, 95, 5.5, size=9.5, name='Line3'),
         text('[%s]' % f(d, 'LbText04'), 5, 24, 95, 5.5, size=9.5, name='Line4'),
         text('数量：[%s]' % f(d, 'LbNumber01'), 5, 30, 45, 5.5, size=9.5, format='#,##0.##', name='Number1'),
         text('日期：[%s]' % f(d, 'LbDate01'), 52, 30, 48, 5.5, size=9.5, dateFormat='yyyy-MM-dd', name='Date1'),
         text('[%s]' % f(d, 'LbMemo01'), 5, 35.5, 95, 5, size=8, color='#333333', name='Memo1')]
    return report('标签（整张）', [band('masterData', 'Labels', 42, o, dataset=d, columns=2, columnWidth=105)],
                  margins=(0, 1.5, 0, 0))


def component_list(items, parts, title):
    return list_report(title, parts, [col('构件名称', f(parts, 'QuosGoodsName'), 70), col('商品编号', f(parts, 'BillGoodsCode'), 30),
                                      col('数量', f(parts, 'QuosNumber'), 18, 'num'), col('单价', f(parts, 'QuosPrice'), 24, 'money'),
                                      col('金额', f(parts, 'QuosMoney'), 26, 'money'), col('备注', f(parts, 'QuosMemo'), 30)],
                       totals=[('金额', f(parts, 'QuosMoney'))], header_ds=items,
                       header_fields=[('所属项目', 'QuosGoodsName'), ('项目数量', 'QuosNumber')])


# ------------------------------------------------------------ the menus
def Q(ds, cols, title, landscape=False, totals=()):
    return list_report(title, ds, cols, landscape=landscape, totals=totals)


T = {}
T['goods-list'] = Q('商品明细表', [col('编号', f('商品明细表', 'GoodsCode'), 25), col('名称', f('商品明细表', 'GoodsName'), 50),
                               col('规格', f('商品明细表', 'GoodsSpec'), 35), col('型号', f('商品明细表', 'GoodsModel'), 28),
                               col('单位', f('商品明细表', 'GoodsUnits'), 14, 'center'),
                               col('最低报价', f('商品明细表', 'GoodsQLPrice'), 22, 'money'),
                               col('默认报价', f('商品明细表', 'GoodsQDPrice'), 22, 'money'),
                               col('最高报价', f('商品明细表', 'GoodsQHPrice'), 22, 'money'),
                               col('供应商', f('商品明细表', 'GoodsSupplier'), 39)], '商品明细表', landscape=True)
T['car-list'] = Q('用车登记表', [col('单号', f('用车登记表', 'PCarCode'), 30), col('日期', f('用车登记表', 'PCarDate'), 22, 'date'),
                             col('车牌', f('用车登记表', 'PCarPlate'), 22), col('部门', f('用车登记表', 'PCarDept'), 24),
                             col('目的地', f('用车登记表', 'PCarDestination'), 46),
                             col('出车时间', f('用车登记表', 'PCarBeginTime'), 32, 'datetime'),
                             col('回车时间', f('用车登记表', 'PCarEndTime'), 32, 'datetime'),
                             col('里程', '%s - %s' % (f('用车登记表', 'PCarEndMileage'), f('用车登记表', 'PCarBeginMileage')), 18, 'num'),
                             col('油费', f('用车登记表', 'PCarFuelCosts'), 18, 'money'), col('路桥费', f('用车登记表', 'PCarRoadToll'), 18, 'money')],
                  '用车登记表', landscape=True, totals=[('油费', f('用车登记表', 'PCarFuelCosts')), ('路桥费', f('用车登记表', 'PCarRoadToll'))])
T['send-list'] = Q('货物寄送单明细表', [col('单号', f('货物寄送单明细表', 'SendCode'), 30), col('日期', f('货物寄送单明细表', 'SendDate'), 22, 'date'),
                                 col('物品', f('货物寄送单明细表', 'SendGoods'), 45), col('数量', f('货物寄送单明细表', 'SendNumber'), 15, 'num'),
                                 col('收件单位', f('货物寄送单明细表', 'SendSjComp'), 50), col('收件人', f('货物寄送单明细表', 'SendSjPerson'), 20),
                                 col('电话', f('货物寄送单明细表', 'SendSjTel'), 30), col('快递公司', f('货物寄送单明细表', 'SendComp'), 28),
                                 col('运单号', f('货物寄送单明细表', 'SendNo'), 27)], '货物寄送明细表', landscape=True)
for key, ds, title in (('client-list', '客户明细表', '客户明细表'), ('supplier-list', '供应商明细表', '供应商明细表')):
    T[key] = Q(ds, [col('编号', f(ds, 'ClientCode'), 24), col('名称', f(ds, 'ClientName'), 58), col('联系人', f(ds, 'ClientContact'), 20),
                    col('电话', f(ds, 'ClientTel'), 30), col('传真', f(ds, 'ClientFax'), 30), col('地址', f(ds, 'ClientAddress'), 80),
                    col('业务员', f(ds, 'ClientSalesman'), 20, 'center')], title, landscape=True)
T['quote'] = document('quote')
T['quote-list'] = Q('报价列表', [col('报价单号', f('报价列表', 'QuoACode'), 32), col('日期', f('报价列表', 'QuoDate'), 22, 'date'),
                             col('客户', f('报价列表', 'ClientName'), 50), col('主题', f('报价列表', 'QuoTitle'), 46),
                             col('金额', f('报价列表', 'QuoMoney'), 28, 'money'), col('报价人', f('报价列表', 'Quoter'), 18, 'center')],
                    '报价单列表', totals=[('金额', f('报价列表', 'QuoMoney'))])
T['quote-cost'] = Q('报价项目', [col('名称', f('报价项目', 'QuosGoodsName'), 60), col('数量', f('报价项目', 'QuosNumber'), 16, 'num'),
                             col('单价', f('报价项目', 'QuosPrice'), 22, 'money'), col('金额', f('报价项目', 'QuosMoney'), 24, 'money'),
                             col('成本', f('报价项目', 'QuosCost'), 24, 'money'), col('毛利', f('报价项目', 'QuosGain'), 24, 'money')],
                    '报价成本分析（内部）', totals=[('金额', f('报价项目', 'QuosMoney')), ('成本', f('报价项目', 'QuosCost')),
                                             ('毛利', f('报价项目', 'QuosGain'))])
T['quote-parts'] = component_list('报价项目', '报价项目构件', '报价项目构件明细')
T['quote-search'] = Q('报价查询结果', [col('报价单号', f('报价查询结果', 'QuoACode'), 30), col('日期', f('报价查询结果', 'QuoDate'), 22, 'date'),
                                 col('项目名称', f('报价查询结果', 'QuosGoodsName'), 60), col('数量', f('报价查询结果', 'QuosNumber'), 16, 'num'),
                                 col('单价', f('报价查询结果', 'QuosPrice'), 24, 'money'), col('金额', f('报价查询结果', 'QuosMoney'), 26, 'money')],
                      '报价查询结果', totals=[('金额', f('报价查询结果', 'QuosMoney'))])
T['letter'] = form_report('联 络 函', '联络函', [
    [('编号', 'CLCode', 0.5, 'text'), ('日期', 'CLDate', 0.5, 'date')],
    [('发函部门', 'CLfhDepart', 0.5, 'text'), ('收函部门', 'CLshDepart', 0.5, 'text')],
    [('类别', 'CLType', 0.5, 'text'), ('结果', 'CLResult', 0.5, 'text')]],
    memo_fields=[('主题', 'CLTheme', 14), ('事由', 'CLSubject', 50), ('措施', 'CLMeasure', 40)],
    signatures=['发函人', '审核', '收函人'])
T['cheque'] = cheque()
T['wire'] = wire_voucher()
T['cheque-list'] = Q('票据列表', [col('单号', f('票据列表', 'PjACode'), 30), col('日期', f('票据列表', 'PjDate'), 22, 'date'),
                             col('类别', f('票据列表', 'PjType'), 20), col('收款单位', f('票据列表', 'PjSkComp'), 55),
                             col('金额', f('票据列表', 'PjMoney'), 26, 'money'), col('用途', f('票据列表', 'PjUse'), 30)],
                     '票据登记表', totals=[('金额', f('票据列表', 'PjMoney'))])
T['invoice'] = master_detail('发票签收单', '发票签收列表', [('单号', 'SiCode', 'text'), ('日期', 'SiDate', 'date'), ('单位', 'SiComp', 'text'),
                                                      ('类别', 'SiType', 'text'), ('签收人', 'SiRecipient', 'text'),
                                                      ('送达日期', 'SiDeliveryDate', 'date'), ('制单', 'SiMaker', 'text')],
                             '发票签收明细表', [col('发票号', f('发票签收明细表', 'SisInvNo'), 26), col('开票单位', f('发票签收明细表', 'SisInvComp'), 40),
                                           col('开票日期', f('发票签收明细表', 'SisInvDate'), 22, 'date'),
                                           col('金额', f('发票签收明细表', 'SisInvMoney'), 24, 'money'),
                                           col('税额', f('发票签收明细表', 'SisInvTax'), 22, 'money'),
                                           col('价税合计', f('发票签收明细表', 'SisInvTotal'), 26, 'money')], money_field='SisInvTotal')
T['payment'] = master_detail('收支凭单', '收支登记列表', [('单号', 'PrCode', 'text'), ('日期', 'PrDate', 'date'), ('收支', 'POrR', 'text'),
                                                  ('类别', 'PrType', 'text'), ('单位', 'PrComp', 'text'), ('经办人', 'PrSubmitMan', 'text'),
                                                  ('事由', 'PrReason', 'text'), ('制单', 'PrMaker', 'text')],
                             '收支登记明细表', [col('摘要', f('收支登记明细表', 'PrsSummary'), 80), col('金额', f('收支登记明细表', 'PrsMoney'), 30, 'money'),
                                           col('说明', f('收支登记明细表', 'PrsMemo'), 60)], money_field='PrsMoney')
T['label'] = label()
T['label-sheet'] = label_sheet()
T['work-card'] = work_card()
T['leave-list'] = Q('请假登记表', [col('单号', f('请假登记表', 'LCode'), 28), col('姓名', f('请假登记表', 'LName'), 18, 'center'),
                               col('部门', f('请假登记表', 'LDept'), 24), col('类别', f('请假登记表', 'LType'), 16, 'center'),
                               col('开始', f('请假登记表', 'LBeginTime'), 30, 'datetime'), col('结束', f('请假登记表', 'LEndTime'), 30, 'datetime'),
                               col('天数', f('请假登记表', 'LDayAmount'), 14, 'num'), col('事由', f('请假登记表', 'LSubject'), 40)],
                    '请假登记表', totals=[('天数', f('请假登记表', 'LDayAmount'))])
T['leave-form'] = form_report('请 假 单', '请假登记表', [
    [('单号', 'LCode', 0.5, 'text'), ('日期', 'LDate', 0.5, 'date')],
    [('姓名', 'LName', 0.5, 'text'), ('部门', 'LDept', 0.5, 'text')],
    [('职位', 'LPosition', 0.5, 'text'), ('类别', 'LType', 0.5, 'text')],
    [('开始时间', 'LBeginTime', 0.5, 'datetime'), ('结束时间', 'LEndTime', 0.5, 'datetime')],
    [('天数', 'LDayAmount', 0.5, 'num'), ('小时', 'LHourAmount', 0.5, 'num')]],
    memo_fields=[('事由', 'LSubject', 30), ('工作交接', 'LHandover', 24)],
    signatures=['申请人', '部门主管', '人事', '总经理'])
T['travel-list'] = Q('出差申请列表', [col('单号', f('出差申请列表', 'TCode'), 28), col('姓名', f('出差申请列表', 'TName'), 18, 'center'),
                                col('部门', f('出差申请列表', 'TDept'), 24), col('类别', f('出差申请列表', 'TType'), 16, 'center'),
                                col('出发', f('出差申请列表', 'TBeginTime'), 30, 'datetime'), col('返回', f('出差申请列表', 'TEndTime'), 30, 'datetime'),
                                col('天数', f('出差申请列表', 'TDayAmount'), 14, 'num'), col('事由', f('出差申请列表', 'TSubject'), 40)],
                     '出差申请表', totals=[('天数', f('出差申请列表', 'TDayAmount'))])
T['stock'] = master_detail('物料申购单', '物料申购列表', [('单号', 'SlCode', 'text'), ('日期', 'SlDate', 'date'), ('部门', 'SlDept', 'text'),
                                                    ('类别', 'SlType', 'text'), ('需求日期', 'SlRequiredDate', 'date'), ('制单', 'SlMaker', 'text')],
                           '物料申购明细表', [col('物料名称', f('物料申购明细表', 'SlsGoodsName'), 46), col('规格', f('物料申购明细表', 'SlsGoodsSpec'), 30),
                                         col('单位', f('物料申购明细表', 'SlsGoodsUnits'), 12, 'center'),
                                         col('数量', f('物料申购明细表', 'SlsAmount'), 16, 'num'), col('单价', f('物料申购明细表', 'SlsPrice'), 20, 'money'),
                                         col('金额', f('物料申购明细表', 'SlsMoney'), 24, 'money'), col('供应商', f('物料申购明细表', 'SlsSupplier'), 30)],
                           money_field='SlsMoney')
T['contract'] = document('contract')
T['contract-list'] = Q('合同列表', [col('合同编号', f('合同列表', 'QuoACode'), 32), col('日期', f('合同列表', 'QuoDate'), 22, 'date'),
                                col('客户', f('合同列表', 'ClientName'), 50), col('主题', f('合同列表', 'QuoTitle'), 46),
                                col('金额', f('合同列表', 'QuoMoney'), 28, 'money'), col('状态', f('合同列表', 'QuoEstate'), 18, 'center')],
                       '合同列表', totals=[('金额', f('合同列表', 'QuoMoney'))])
T['contract-parts'] = component_list('合同项目', '合同项目构件', '合同项目构件明细')
T['contract-search'] = Q('合同查询结果', [col('合同编号', f('合同查询结果', 'QuoACode'), 30), col('日期', f('合同查询结果', 'QuoDate'), 22, 'date'),
                                    col('项目名称', f('合同查询结果', 'QuosGoodsName'), 60), col('数量', f('合同查询结果', 'QuosNumber'), 16, 'num'),
                                    col('单价', f('合同查询结果', 'QuosPrice'), 24, 'money'), col('金额', f('合同查询结果', 'QuosMoney'), 26, 'money')],
                         '合同查询结果', totals=[('金额', f('合同查询结果', 'QuosMoney'))])
T['quote-search-heads'] = Q('合同查询结果', [col('单号', f('合同查询结果', 'QuoACode'), 32), col('日期', f('合同查询结果', 'QuoDate'), 22, 'date'),
                                       col('主题', f('合同查询结果', 'QuoTitle'), 70), col('金额', f('合同查询结果', 'QuoMoney'), 28, 'money'),
                                       col('报价人', f('合同查询结果', 'Quoter'), 20, 'center')], '报价单查询结果',
                            totals=[('金额', f('合同查询结果', 'QuoMoney'))])
T['sample-list'] = Q('样品需求列表', [col('单号', f('样品需求列表', 'SpCode'), 28), col('日期', f('样品需求列表', 'SpDate'), 22, 'date'),
                                col('单位', f('样品需求列表', 'SpComp'), 40), col('样品名称', f('样品需求列表', 'SpGoodsName'), 40),
                                col('规格', f('样品需求列表', 'SpGoodsSpec'), 26), col('数量', f('样品需求列表', 'SpAmount'), 14, 'num'),
                                col('需求日期', f('样品需求列表', 'SpRequiredDate'), 22, 'date'), col('申请人', f('样品需求列表', 'SpApplicant'), 18, 'center')],
                     '样品需求表', landscape=True)
T['contract-payments'] = list_report('合同收付款记录', '合同收付款列表', [
    col('单号', f('合同收付款列表', 'PprACode'), 30), col('日期', f('合同收付款列表', 'PprDate'), 22, 'date'),
    col('类别', f('合同收付款列表', 'PprType'), 22), col('方式', f('合同收付款列表', 'PprPayMode'), 22),
    col('实际金额', f('合同收付款列表', 'PprSJMoney'), 28, 'money'), col('票据金额', f('合同收付款列表', 'PprPJMoney'), 28, 'money'),
    col('备注', f('合同收付款列表', 'PprMemo'), 28)], totals=[('实际金额', f('合同收付款列表', 'PprSJMoney'))],
    header_ds='合同列表', header_fields=[('合同编号', 'QuoACode'), ('客户', 'ClientName'), ('合同金额', 'QuoMoney')])
T['payment-search'] = Q('收支查询结果', [col('单号', f('收支查询结果', 'PrCode'), 30), col('日期', f('收支查询结果', 'PrDate'), 22, 'date'),
                                   col('收支', f('收支查询结果', 'POrR'), 12, 'center'), col('类别', f('收支查询结果', 'PrType'), 20),
                                   col('单位', f('收支查询结果', 'PrComp'), 50), col('事由', f('收支查询结果', 'PrReason'), 46),
                                   col('经办人', f('收支查询结果', 'PrSubmitMan'), 18, 'center')], '收支查询结果')
T['writeoff-list'] = Q('单据核销列表', [col('单号', f('单据核销列表', 'WobACode'), 28), col('日期', f('单据核销列表', 'WobDate'), 22, 'date'),
                                  col('类别', f('单据核销列表', 'WobType'), 20), col('单位', f('单据核销列表', 'WobComp'), 46),
                                  col('单据编号', f('单据核销列表', 'WobSCode'), 28), col('核销', f('单据核销列表', 'WobWriteOffs'), 14, 'center'),
                                  col('核销日期', f('单据核销列表', 'WobWriteOffsDate'), 22, 'date'), col('备注', f('单据核销列表', 'WobMemo'), 40)],
                       '单据核销登记表', landscape=True)

# (PrintID, menu name, entries: (caption, hot key, template, remark, secret))
MENUS = [
    (0, '商品资料', [('商品明细表', 'A', 'goods-list', '商品列表当前页上的商品：编号、规格与报价', False)]),
    (1, '用车登记', [('用车登记表', 'A', 'car-list', '', False)]),
    (2, '货物寄送', [('货物寄送明细表', 'A', 'send-list', '', False)]),
    (3, '客户资料', [('客户明细表', 'A', 'client-list', '', False)]),
    (4, '供应商资料', [('供应商明细表', 'A', 'supplier-list', '', False)]),
    (5, '报价单', [('报价单', 'A', 'quote', '当前报价单：项目清单、项目构件、合计与条款', False),
                ('报价单列表', 'B', 'quote-list', '', False),
                ('报价成本分析', 'C', 'quote-cost', '含成本与毛利，仅限有加密报表权限的操作员', True)]),
    (6, '报价项目构件', [('项目构件明细', 'A', 'quote-parts', '', False)]),
    (7, '报价查询', [('报价查询结果', 'A', 'quote-search', '', False), ('报价单查询结果', 'B', 'quote-search-heads', '', False)]),
    (8, '联络函', [('联络函', 'A', 'letter', '', False)]),
    (9, '票据管理', [('转账支票', 'A', 'cheque', '套打银行转账支票正联（175×80 mm）', False),
                 ('电汇凭证', 'B', 'wire', '套打电汇凭证（210×101 mm）', False),
                 ('票据登记表', 'C', 'cheque-list', '', False)]),
    (10, '发票签收', [('发票签收单', 'A', 'invoice', '', False)]),
    (11, '收支登记', [('收支凭单', 'A', 'payment', '', False)]),
    (12, '标签', [('标签（100×60 mm）', 'A', 'label', '', False),
                 ('标签整张（A4，2×7 张）', 'B', 'label-sheet', '每行两张，105×42 mm 不干胶标签纸', False)]),
    (13, '工卡', [('工作证（86×54 mm）', 'A', 'work-card', '', False)]),
    (14, '请假登记', [('请假单', 'A', 'leave-form', '', False), ('请假登记表', 'B', 'leave-list', '', False)]),
    (15, '出差申请', [('出差申请表', 'A', 'travel-list', '', False)]),
    (16, '物料申购', [('物料申购单', 'A', 'stock', '', False)]),
    (17, '合同', [('购销合同', 'A', 'contract', '当前合同：项目清单、项目构件、条款与双方信息', False),
                ('合同列表', 'B', 'contract-list', '', False)]),
    (18, '合同项目构件', [('项目构件明细', 'A', 'contract-parts', '', False)]),
    (19, '合同查询', [('合同查询结果', 'A', 'contract-search', '', False)]),
    (20, '样品需求', [('样品需求表', 'A', 'sample-list', '', False)]),
    (21, '合同收付款', [('合同收付款记录', 'A', 'contract-payments', '', False)]),
    (22, '收支查询', [('收支查询结果', 'A', 'payment-search', '', False)]),
    (24, '单据核销查询', [('单据核销登记表', 'A', 'writeoff-list', '', False)]),
]


# What an entry prints (DicPrints.mniScope): 0 the whole list, 1 the current
# record, 2 the selected records. Forms of one document print the current
# one; slips, cards and labels print those selected.
SCOPES = {'quote': 1, 'quote-cost': 1, 'contract': 1, 'letter': 1, 'invoice': 1, 'payment': 1, 'leave-form': 1, 'stock': 1,
          'cheque': 2, 'wire': 2, 'draft': 2, 'label': 2, 'work-card': 2}


def main():
    os.makedirs(OUT, exist_ok=True)
    for key, xml in T.items():
        with open(os.path.join(OUT, key + '.qxr'), 'w', encoding='utf-8') as fh:
            fh.write(xml)
    menu_rows, entry_rows = [], []
    for pid, name, entries in MENUS:
        menu_rows.append([pid, name, 1, 0])
        for i, (caption, hot, key, memo, secret) in enumerate(entries, 1):
            entry_rows.append([pid, i, caption, hot, key + '.qxr', T[key], memo, secret, SCOPES.get(key, 0)])

    # Entries written by hand (not made here) are kept as they are.
    made = {(r[0], r[1]) for r in entry_rows}
    path = os.path.join(ROOT, 'data', 'rows', 'DicPrints.json')
    if os.path.exists(path):
        with open(path, encoding='utf-8') as fh:
            kept = [r for r in json.load(fh)['rows'] if (r[0], r[1]) not in made]
        entry_rows += [r + [SCOPES.get(r[4][:-4], 0)] if len(r) == 8 else r for r in kept]
    entry_rows.sort(key=lambda r: (r[0], r[1]))

    def dump(table, columns, rows):
        lines = ['{', '  "table": "%s",' % table, '  "columns": %s,' % json.dumps(columns), '  "rows": [']
        lines.append(',\n'.join('    ' + json.dumps(r, ensure_ascii=False) for r in rows))
        lines += ['  ]', '}', '']
        with open(os.path.join(ROOT, 'data', 'rows', table + '.json'), 'w', encoding='utf-8') as fh:
            fh.write('\n'.join(lines))
    dump('DicPrint', ['PrintID', 'PmName', 'PmShow', 'HotKey'], menu_rows)
    dump('DicPrints', ['PrintID', 'mniID', 'mniCaption', 'mniHotKey', 'mniFr3Name', 'mniFr3file', 'mniFr3Memo', 'mniSecret', 'mniScope'], entry_rows)
    print(len(T), 'templates,', len(entry_rows), 'menu entries')


main()
