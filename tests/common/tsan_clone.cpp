// ThreadSanitizer builds only: keeps TSan's fork bookkeeping away from a child
// that shares the parent's memory.
//
// QProcess (Qt 6.4) starts its child with clone(CLONE_VM | CLONE_VFORK), like
// vfork. GCC 12's TSan runtime intercepts clone and treats every clone as a fork:
// the child runs TSan's after-fork step on memory it shares with the parent, so the
// parent's thread state is left changed (its ignore counts and mutex set, and the
// "multi-threaded fork" flag that stops the next thread start). From then on TSan
// misses the calling thread's locks and thread starts and reports accesses that
// they order. A clone that shares memory goes straight to the C library here; any
// other clone keeps TSan's interceptor. The executable's definition comes before
// libtsan's and libc's in symbol lookup, so Qt's call lands here.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFn = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFn cloneOf(void* library)
{
    return reinterpret_cast<CloneFn>(dlsym(library, "clone"));
}

} // namespace

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parent_tid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* child_tid = va_arg(rest, pid_t*);
    va_end(rest);
    static const CloneFn intercepted = cloneOf(RTLD_NEXT);
    static const CloneFn libc = [] {
        void* handle = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return handle != nullptr ? cloneOf(handle) : nullptr;
    }();
    const CloneFn real = (flags & CLONE_VM) != 0 && libc != nullptr ? libc : intercepted;
    return real(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
