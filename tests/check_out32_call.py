#!/usr/bin/python3
"""The 32-bit mibrek.exe calls Out32 as __stdcall, the convention of the Windows port library.

A stdcall callee pops its 8 bytes of arguments, so the caller reserves them again right after the
call (sub $0x8,%esp); after a cdecl call it would not. No run can tell: main restores its stack
pointer from the frame pointer on the way out. So this reads the code. The name "Out32" is
GetProcAddress's argument; the first call after it is that lookup, and the first move of its
result (%eax) puts Out32's address in a register or a stack slot. The call through that register,
or through one loaded from that slot, is the call of Out32 (other calls through registers, such as
that of IsInpOutDriverOpen, go elsewhere), and the next instruction must be that sub.

	check_out32_call.py OBJDUMP EXE
"""
import re
import subprocess
import sys

import pefile

objdump, exe = sys.argv[1:]
pe = pefile.PE(exe)
name_va = None
for section in pe.sections:
    offset = section.get_data().find(b"\0Out32\0")
    if offset >= 0:
        name_va = pe.OPTIONAL_HEADER.ImageBase + section.VirtualAddress + offset + 1
        break
if name_va is None:
    sys.exit(f"{exe}: no string \"Out32\"")

code = subprocess.run([objdump, "-d", "--no-show-raw-insn", exe], check=True, capture_output=True,
                      text=True).stdout
instructions = [line.split("\t", 1)[1].strip() for line in code.splitlines()
                if re.match(r"^ +[0-9a-f]+:\t", line)]
name = next((i for i, insn in enumerate(instructions) if f"${name_va:#x}," in insn), None)
if name is None:
    sys.exit(f"{exe}: no instruction refers to \"Out32\" at {name_va:#x}")
lookup = next((i for i in range(name, len(instructions)) if instructions[i].startswith("call")), None)
kept = next((i for i in range(lookup or name, len(instructions))
             if re.fullmatch(r"mov +%eax,\S+", instructions[i])), None)
if lookup is None or kept is None:
    sys.exit(f"{exe}: no lookup of Out32 whose result is kept")
# Where Out32's address is: a register, or a stack slot that a register is loaded from later.
holders = {instructions[kept].split(",", 1)[1]}
call = None
for i in range(kept + 1, len(instructions)):
    move = re.fullmatch(r"mov +(\S+),(%e[a-z]{2})", instructions[i])
    target = re.fullmatch(r"call +\*(%e[a-z]{2})", instructions[i])
    if target and target[1] in holders:
        call = i
        break
    if move and move[1] in holders:
        holders.add(move[2])
    elif move:
        holders.discard(move[2])
if call is None:
    sys.exit(f"{exe}: no call through the register that holds Out32's address")
after = instructions[call + 1]
print(f"Out32 is called with \"{instructions[call]}\", followed by \"{after}\"")
if not re.fullmatch(r"sub +\$0x8,%esp", after):
    sys.exit("the caller does not re-reserve the 8 bytes of arguments: Out32 is not called as __stdcall")
print("Out32 is called as __stdcall")
