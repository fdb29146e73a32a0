// Shared network-buffer and header-line pools (not built yet).
#include "base/sys_buf.h"

#include "base/sys_log.h"

int sys_buf_init(int n)
{
    log_ios_print(LL_ERROR, "%s, shared pools are not available yet\r\n", "sys_buf_init");
    return 0;
}
