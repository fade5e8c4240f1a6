# 32-bit x86 Linux with musl, cross from amd64, for the case table on the emulated PC: Debian's
# i686 cross compilers, and Debian's musl-dev for i386, unpacked into the cache (not installed: the
# host's architectures stay as they are), with its compiler wrapper made to look there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

get_filename_component(source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
execute_process(COMMAND ${source}/emulated_pc/packages ${source}/build/cache/musl_dev_i386 host i386 musl-dev
                OUTPUT_VARIABLE musl_root OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The wrapper hands gcc a file of options that puts musl's headers, start files and C library in
# place of glibc's: a copy of both looks in the cache. The shared C library lies in musl's /lib, to
# be found before the static one; the program's loader stays /lib/ld-musl-i386.so.1.
file(READ ${musl_root}/usr/bin/i386-linux-musl-gcc wrapper_text)
string(REGEX MATCH "/usr/lib/i386-linux-musl/[^\"]+" options_file "${wrapper_text}")
get_filename_component(options_name ${options_file} NAME)
file(READ ${musl_root}${options_file} options)
# gcc splits the file's words at white space, unless a backslash escapes it.
string(REPLACE " " "\\ " spec_root "${musl_root}")
string(REPLACE "-L/usr/" "-L${spec_root}/lib/i386-linux-musl -L/usr/" options "${options}")
string(REPLACE "/usr/" "${spec_root}/usr/" options "${options}")
file(WRITE ${CMAKE_BINARY_DIR}/${options_name} "${options}")
string(REPLACE "${options_file}" "${CMAKE_BINARY_DIR}/${options_name}" wrapper_text "${wrapper_text}")
set(wrapper ${CMAKE_BINARY_DIR}/i386-linux-musl-gcc)
file(WRITE ${wrapper}.new "${wrapper_text}")
file(CHMOD ${wrapper}.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(RENAME ${wrapper}.new ${wrapper})
set(MUSL_GCC ${wrapper} CACHE FILEPATH "The target's musl-gcc" FORCE)
# The kernel's user-space headers for i386 come with the cross compiler.
set(MIBREK_KERNEL_ASM /usr/i686-linux-gnu/include/asm CACHE PATH "The kernel's asm headers" FORCE)
