// Shared network-buffer and header-line pools.
#pragma once

// Makes the shared pools of n network buffers and 8n header-line nodes; 1 or 0.
int sys_buf_init(int n);
