# Sourced by the scripts: what this machine can run.
#   qvx_can_run_i386   succeeds when the kernel executes 32-bit x86 programs; found by trying a
#                      93-byte static i386 program that only calls exit(0), so it needs no
#                      32-bit libraries. Some kernels run without 32-bit emulation.
#   qvx_i386_reason    one line saying why 32-bit programs cannot run here

qvx_i386_probe_result=""

qvx_can_run_i386() {
  if [ -z "$qvx_i386_probe_result" ]; then
    local probe status
    probe=$(mktemp "${TMPDIR:-/tmp}/qvx-i386-probe.XXXXXX")
    # ELF header, one loadable segment at 0x08048000, then: mov eax,1; xor ebx,ebx; int 0x80.
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
    chmod +x "$probe"
    status=0
    qvx_i386_reason=$("$probe" 2>&1) || status=$?
    rm -f "$probe"
    if [ "$status" -eq 0 ]; then
      qvx_i386_probe_result=yes
    else
      qvx_i386_probe_result=no
      qvx_i386_reason="the kernel does not run 32-bit x86 programs (exit status $status${qvx_i386_reason:+: ${qvx_i386_reason##*: }})"
    fi
  fi
  [ "$qvx_i386_probe_result" = yes ]
}
