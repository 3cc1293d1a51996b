# Sourced by the scripts that test the Windows plugins (scripts/test-win32.sh,
# scripts/test-avisynthplus.sh); they define pass and fail.
#
# check_plugin_file DLL EXPORT ARCH  (ARCH: i386 or x86-64)
#   A plugin DLL as a frame server needs it: the right kind of PE file, its
#   one export, imports from KERNEL32.dll and msvcrt.dll only, no TLS, an
#   entry point that only returns TRUE, and on i386 its exception handlers
#   registered (x86-64 unwinds by tables, with nothing to register).
# check_no_initialisers WHAT OBJECT...
#   Static constructors and TLS callbacks would sit in .CRT$XC*/.CRT$XL*
#   (merged into .rdata in the image): none in any object a DLL is made of.

check_plugin_file() {
  local dll=$1 export=$2 arch=$3 name
  name=$(basename "$dll")
  echo "== $name"
  local headers exports imports imports_ok imp entry entry_code load_config seh_count
  local format magic kind entry_bytes returns_true
  case $arch in
    i386) format=COFF-i386 magic=0x10B kind="PE32 i386" entry_bytes=8 returns_true='movl $1, %eax; retl $12; ' ;;
    x86-64) format=COFF-x86-64 magic=0x20B kind="PE32+ x86-64" entry_bytes=6 returns_true='movl $1, %eax; retq; ' ;;
    *) fail "check_plugin_file: no architecture $arch"; return ;;
  esac
  headers=$(llvm-readobj --file-headers "$dll")
  field() { awk -v k="$1:" '$1 == k {print $2; exit}' <<<"$headers"; }
  if grep -q "^Format: $format\$" <<<"$headers" && grep -q 'IMAGE_FILE_DLL' <<<"$headers" \
     && [[ $(field Magic) == "$magic" ]]; then
    pass "$name is a $kind DLL"
  else
    fail "$name is not a $kind DLL"
  fi
  exports=$(llvm-readobj --coff-exports "$dll" | awk '$1 == "Name:" && NF == 2 {print $2}')
  if [[ $exports == "$export" ]]; then
    pass "its one export is $export"
  else
    fail "exports of $name: $(tr '\n' ' ' <<<"$exports")"
  fi
  imports=$(llvm-readobj --coff-imports "$dll" | awk '$1 == "Name:" {print $2}')
  imports_ok=1
  for imp in $imports; do
    case ${imp,,} in kernel32.dll|msvcrt.dll) ;; *) imports_ok=0 ;; esac
  done
  if [[ $imports_ok == 1 && ${imports,,} == *msvcrt.dll* ]]; then
    pass "it imports only from $(tr '\n' ' ' <<<"$imports")(KERNEL32.dll and msvcrt.dll allowed)"
  else
    fail "$name imports $(tr '\n' ' ' <<<"$imports")"
  fi
  if [[ $(field TLSTableRVA) == 0x0 && $(field TLSTableSize) == 0x0 ]]; then
    pass "no TLS directory (no TLS callbacks)"
  else
    fail "$name has a TLS directory"
  fi
  # Nothing else runs at load or unload.
  entry=$(( $(field ImageBase) + $(field AddressOfEntryPoint) ))
  entry_code=$(llvm-objdump -d --no-show-raw-insn --start-address=$entry --stop-address=$((entry + entry_bytes)) "$dll" \
    | awk -F'\t' '/^ *[0-9a-f]+:/ {sub(/^[ \t]+/, "", $2); sub(/[ \t]+$/, "", $3); printf "%s%s; ", $2, ($3 == "" ? "" : " " $3)}')
  if [[ $entry_code == "$returns_true" ]]; then
    pass "the entry point only returns TRUE"
  else
    fail "the entry point runs: $entry_code"
  fi
  [[ $arch == i386 ]] || return 0
  # The host's exceptions unwind through the plugin's frames: their handlers
  # must be in the image's SafeSEH table, and the image not marked "no SEH".
  load_config=$(llvm-readobj --coff-load-config "$dll")
  seh_count=$(awk '$1 == "SEHandlerCount:" {print $2}' <<<"$load_config")
  if [[ ${seh_count:-0} -gt 0 ]] && ! grep -q 'DLL_CHARACTERISTICS_NO_SEH' <<<"$headers"; then
    pass "its $seh_count exception handlers are registered (SafeSEH table)"
  else
    fail "$name has no SafeSEH table or is marked NO_SEH"
  fi
}

check_no_initialisers() {
  local what=$1 crt
  shift
  crt=$(llvm-readobj --sections "$@" | grep -E 'Name: \.(CRT\$X[CILPT]|tls)' | sort -u || true)
  if [[ $# -gt 0 && -z $crt ]]; then
    pass "no static constructors or TLS data in the $# objects of $what"
  else
    fail "initialisers in the objects of $what: $crt"
  fi
}
