#!/usr/bin/env bash
# Makes the workbooks of the reader tests from fixture.fods with LibreOffice
# Calc (headless), and the csv files Calc writes of each sheet "as shown".
# Run by hand when fixture.fods changes; the outputs are committed, so the
# tests need no LibreOffice. Needs: libreoffice-calc-nogui (Debian).
# Formula cells in fixture.fods carry no result: Calc works each out before
# writing, as it does for a sheet someone typed.
set -euo pipefail
cd "$(dirname "$0")"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
calc() { soffice --headless --norestore --convert-to "$1" --outdir "$out${2:-}" fixture.fods >/dev/null 2>&1; }
calc xlsx
calc 'xls:MS Excel 97'
# Separator, quote, character set (76 UTF-8, 85 GB18030), first line,
# cell formats, language, quoted as text, special numbers, as shown,
# formulas, trim spaces, sheet (-1: every sheet to its own file).
calc 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'
cp "$out/fixture.xlsx" "$out/fixture.xls" .
cp "$out/fixture-商品.csv" goods.csv
cp "$out/fixture-第二页.csv" second.csv
calc 'csv:Text - txt - csv (StarCalc):44,34,85,1,,0,false,true,true,false,false,1' /gb
cp "$out"/gb/*.csv goods-gb18030.csv
