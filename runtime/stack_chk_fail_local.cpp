/*
 * On 32-bit x86, position-independent code that the stack protector guards
 * calls __stack_chk_fail_local, a hidden symbol that each program and
 * library must carry itself.  glibc puts it in libc_nonshared.a; musl has
 * it only in its static libc.a, so a dynamic build with musl gets it here.
 */

extern "C" {
[[noreturn]] void __stack_chk_fail(void);
[[noreturn]] __attribute__((visibility("hidden"))) void __stack_chk_fail_local(void);
}

void
__stack_chk_fail_local(void)
{
	__stack_chk_fail();
}
