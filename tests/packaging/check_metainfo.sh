#!/usr/bin/env bash
# Validates the metainfo file with appstreamcli --strict, which fails on
# every issue but the pedantic ones (upper case in the reverse-DNS id is one).
# The file names its developer in <developer>, as AppStream 1.0 demands
# (1.0 reports the older <developer_name> as deprecated and its absence as
# missing). AppStream before 1.0 does not know that tag yet and reports it as
# unknown, at info level: there, that one report is all that may be left.
# Usage: check_metainfo.sh APPSTREAMCLI FILE
set -uo pipefail
appstreamcli=$1
file=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$("$appstreamcli" --version | grep -o '[0-9][0-9.]*' | head -n 1)
[ -n "$version" ] || fail "cannot tell the version of $appstreamcli: $("$appstreamcli" --version 2>&1)"
report=$("$appstreamcli" validate --no-net --strict "$file" 2>&1)
status=$?
printf 'AppStream %s\n%s\n' "$version" "$report"
if [ "${version%%.*}" -ge 1 ]; then
  [ $status -eq 0 ] || fail "appstreamcli $version --strict rejects the file"
  exit 0
fi

# Before 1.0: every issue left, pedantic ones aside, must be that report.
issues=$(grep -E '^[EWI]: ' <<<"$report")
line=$(grep -n '<developer[ >]' "$file" | cut -d: -f1)
[ -n "$line" ] || fail "the file has no <developer> tag"
want="I: $(basename "$file" .metainfo.xml):$line: unknown-tag developer"
[ "$issues" = "$want" ] || fail "appstreamcli $version reports more than \"$want\""
echo "AppStream $version knows no <developer> tag yet; it reports nothing else"
