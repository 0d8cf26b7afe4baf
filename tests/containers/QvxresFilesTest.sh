#!/usr/bin/env bash
# qvxres end to end on POSIX files, natively: a replaced container keeps its permissions and
# owner, a symbolic link stays a link while its target gets the new items, a write stopped by a
# file-size limit leaves neither a changed file nor a temporary one, the listing escapes
# control characters, and wrong indexes name the file and the index.
#   QvxresFilesTest.sh QVXRES WORK
set -u
tool=${1:?qvxres}
work=${2:?work folder}
rm -rf "$work"
mkdir -p "$work/data" "$work/links"
cd "$work" || exit 1

passed=0
failed=0
check() { # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
    fi
}
no_temp_files() {
    [ -z "$(find "$work" -name '*.tmp')" ]
}
items_of() { # the item count qvxres lists for a file
    "$tool" list "$1" | sed -n 's/^items: //p'
}

printf 'one\ntwo\n' >lines.txt

# --- Permissions and owner are kept ----------------------------------------------------------
"$tool" add data/kept.sll strings lines.txt >/dev/null
chmod 600 data/kept.sll
"$tool" add data/kept.sll strings lines.txt >/dev/null
check "add keeps mode 600 ($(stat -c %a data/kept.sll))" [ "$(stat -c %a data/kept.sll)" = 600 ]
chmod 640 data/kept.sll
"$tool" remove data/kept.sll 0
check "remove keeps mode 640 ($(stat -c %a data/kept.sll))" [ "$(stat -c %a data/kept.sll)" = 640 ]
if [ "$(id -u)" = 0 ]; then
    chown 4321:4322 data/kept.sll
    "$tool" add data/kept.sll strings lines.txt >/dev/null
    check "add keeps the owner ($(stat -c %u:%g data/kept.sll))" \
        [ "$(stat -c %u:%g data/kept.sll)" = 4321:4322 ]
fi
check "no temporary file after the writes" no_temp_files

# --- Symbolic links: the link stays, the target is replaced ----------------------------------
"$tool" add data/target.sll strings lines.txt >/dev/null
ln -s ../data/target.sll links/relative.sll
ln -s "$work/links/relative.sll" chained.sll
"$tool" add links/relative.sll strings lines.txt >/dev/null
check "a relative link stays a link" [ -L links/relative.sll ]
check "its target has the new item" [ "$(items_of data/target.sll)" = 2 ]
"$tool" add chained.sll strings lines.txt >/dev/null
check "a link to a link stays a link" [ -L chained.sll ]
check "the final target has the item" [ "$(items_of data/target.sll)" = 3 ]
"$tool" remove chained.sll 0
check "remove through a link" [ "$(items_of data/target.sll)" = 2 ]
check "remove leaves the link" [ -L chained.sll ]
check "no temporary file beside links or target" no_temp_files

# --- A file-size limit stops the write: nothing changes, nothing is left ---------------------
"$tool" add data/limited.sll strings lines.txt >/dev/null
cp data/limited.sll before.sll
head -c 300000 /dev/zero | tr '\0' 'x' | fold -w 100 >big.txt
(
    ulimit -f 100 # blocks of 512 or 1024 bytes: the new file is larger either way
    "$tool" add data/limited.sll strings big.txt
) >/dev/null 2>limit.err
rc=$?
check "a write past the file-size limit fails with status 1 (got $rc)" [ "$rc" = 1 ]
check "and says why: $(cat limit.err)" grep -q "Cannot write" limit.err
check "the file is unchanged" cmp -s before.sll data/limited.sll
check "no temporary file is left" no_temp_files

# --- The listing escapes control characters --------------------------------------------------
"$tool" add forged.sll strings --description $'a\e[2Jb\r\n9      0      none' lines.txt >/dev/null
"$tool" list forged.sll >forged.out
check "one listing line per item plus three ($(wc -l <forged.out))" [ "$(wc -l <forged.out)" = 4 ]
check "ESC, CR and LF are written as \\xHH" grep -qF '"a\x1B[2Jb\x0D\x0A9      0      none"' forged.out
check "no ESC in the listing" [ -z "$(tr -d -c '\033\r' <forged.out)" ]

# --- Indexes and "--" ------------------------------------------------------------------------
"$tool" add data/three.sll strings lines.txt >/dev/null
"$tool" add data/three.sll strings lines.txt >/dev/null
for command in "remove data/three.sll -1" "extract data/three.sll -1 out.txt" \
    "remove data/three.sll 2" "extract data/three.sll 99999999999 out.txt"; do
    # shellcheck disable=SC2086
    "$tool" $command >/dev/null 2>index.err
    rc=$?
    index=$(echo "$command" | awk '{print $3}')
    check "$command: status 1 (got $rc)" [ "$rc" = 1 ]
    check "$command names the file: $(cat index.err)" grep -qF "data/three.sll" index.err
    check "$command names the index: $(cat index.err)" grep -qF "item $index" index.err
done
"$tool" extract data/three.sll first out.txt 2>index.err
rc=$?
check "a word as index: usage status 2 (got $rc)" [ "$rc" = 2 ]
check "a word as index names file and text: $(cat index.err)" \
    grep -qF 'data/three.sll: INDEX "first"' index.err
check "the file keeps both items" [ "$(items_of data/three.sll)" = 2 ]
cp data/three.sll ./-dash.sll
check "list -- -dash.sll" bash -c "'$tool' list -- -dash.sll >/dev/null"
check "extract -- -dash.sll 1 out" "$tool" extract -- -dash.sll 1 dash.txt
printf 'one\r\ntwo\r\n' >expected.txt # a string list's text has CR LF line ends
check "the extracted text" cmp -s dash.txt expected.txt
check "extract --mask after the operands is still an option" \
    bash -c "'$tool' extract data/three.sll 0 x.bmp --mask 2>&1 | grep -q 'image lists'"
check "remove -- -dash.sll 0" "$tool" remove -- -dash.sll 0
check "-dash.sll lost one item" [ "$(items_of ./-dash.sll)" = 1 ]
check "no temporary file at the end" no_temp_files

echo "qvxres files: $passed passed, $failed failed"
[ "$failed" = 0 ]
