# 32-bit x86 Linux with musl, cross from amd64, for the case table on the emulated PC: Debian's
# i686 cross compilers, and Debian's musl-dev for i386, unpacked into the cache (not installed: the
# host's architectures stay as they are), with a compiler wrapper and specs that look there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

get_filename_component(source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
execute_process(COMMAND ${source}/emulated_pc/i386_packages ${source}/build/cache/musl_dev_i386 musl-dev
                OUTPUT_VARIABLE musl_root OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(READ ${musl_root}/usr/lib/i386-linux-musl/musl-gcc.specs specs)
# The shared C library lies in musl's /lib, to be found before the static one; the program's
# loader stays /lib/ld-musl-i386.so.1.
string(REPLACE "-L/usr/" "-L${musl_root}/lib/i386-linux-musl -L/usr/" specs "${specs}")
string(REPLACE "/usr/" "${musl_root}/usr/" specs "${specs}")
set(wrapper ${CMAKE_BINARY_DIR}/i386-linux-musl-gcc)
file(WRITE ${CMAKE_BINARY_DIR}/musl-gcc.specs "${specs}")
file(WRITE ${wrapper}.new
     "#!/bin/sh\nexec \"\${REALGCC:-i686-linux-gnu-gcc}\" \"$@\" -specs \"${CMAKE_BINARY_DIR}/musl-gcc.specs\"\n")
file(CHMOD ${wrapper}.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(RENAME ${wrapper}.new ${wrapper})
set(MUSL_GCC ${wrapper} CACHE FILEPATH "The target's musl-gcc" FORCE)
# The kernel's user-space headers for i386 come with the cross compiler.
set(MIBREK_KERNEL_ASM /usr/i686-linux-gnu/include/asm CACHE PATH "The kernel's asm headers" FORCE)
