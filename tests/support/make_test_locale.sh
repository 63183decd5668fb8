#!/usr/bin/env bash
# Makes ps_AF.UTF-8 in the folder given (no root needed): a locale whose
# decimal point, U+066B, is two bytes in UTF-8. Tests run under it with
# LOCPATH=<folder> to check that the song files read and write their numbers
# alike in every locale. Fails, saying why, when the locale cannot be made:
# a test that silently ran in the C locale would check nothing.
set -euo pipefail
dir=${1:?usage: make_test_locale.sh FOLDER}
mkdir -p "$dir"
if [ ! -e /usr/share/i18n/locales/ps_AF ]; then
  echo "make_test_locale: no locale source ps_AF: install the package 'locales' (scripts/setup does)" >&2
  exit 1
fi
localedef -i ps_AF -f UTF-8 "$dir/ps_AF.UTF-8"
point=$(LOCPATH="$dir" LC_ALL=ps_AF.UTF-8 locale decimal_point)
if [ "$point" != $'\xd9\xab' ]; then
  echo "make_test_locale: ps_AF.UTF-8 in $dir has the decimal point '$point', not U+066B" >&2
  exit 1
fi
