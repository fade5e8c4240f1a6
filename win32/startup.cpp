/*
 * What the Windows command needs before main starts.
 */

#include <string.h>

#include <windows.h>

/* The MinGW-w64 start-up code expands wildcards in arguments only when asked. */
extern "C" {
extern int _dowildcard;
int _dowildcard = -1;
}

/* Whether a PATH entry names a folder whatever the current one is: C:\dir, \dir or \\server\share. */
static bool
absolute(const char *entry)
{
	if (*entry == '"')
		entry++;
	return *entry == '\\' || *entry == '/' ||
	    (((*entry | 0x20) >= 'a' && (*entry | 0x20) <= 'z') && entry[1] == ':' &&
	    (entry[2] == '\\' || entry[2] == '/'));
}

/*
 * A bare LoadLibraryA name is also looked for in the current directory,
 * where anyone who can write there can plant a library that then runs with
 * the rights of whoever starts the command.  Naming a DLL directory takes the
 * current directory out of the search (Windows XP SP1 and later).  Windows
 * documents "" for that, but Wine ignores it; the system folder, which is
 * searched anyway, works on both.  PATH is searched too, where a relative
 * entry (".", "tools", "C:tools") brings the current directory back: the
 * process's own PATH keeps its absolute entries alone.
 */
__attribute__((constructor)) static void
exclude_current_directory(void)
{
	static char path[32767], kept[32767];
	char system[MAX_PATH], *entry, *end;
	size_t used = 0, length;
	UINT len;
	DWORD path_len;

	len = GetSystemDirectoryA(system, sizeof system);
	if (len > 0 && len < sizeof system)
		SetDllDirectoryA(system);

	path_len = GetEnvironmentVariableA("PATH", path, sizeof path);
	if (path_len == 0 || path_len >= sizeof path)
		return;
	for (entry = path; entry != NULL; entry = end != NULL ? end + 1 : NULL) {
		if ((end = strchr(entry, ';')) != NULL)
			*end = '\0';
		if (!absolute(entry))
			continue;
		length = strlen(entry);
		if (used > 0)
			kept[used++] = ';';
		memcpy(kept + used, entry, length);
		used += length;
	}
	kept[used] = '\0';
	SetEnvironmentVariableA("PATH", kept);
}
