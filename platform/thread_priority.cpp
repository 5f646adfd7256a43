#include "platform/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct Entry {
    pid_t host_tid;
    int priority;
};

std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}

std::map<ThreadId, Entry>& table() {
    static std::map<ThreadId, Entry> t;
    return t;
}

// Nice values relative to normal: the phone's 1..5 spread over -10..+10.
int nice_for(int priority) {
    return (priority - 3) * 5;
}

}  // namespace

void thread_priority_register_current() {
    const auto tid = static_cast<pid_t>(::syscall(SYS_gettid));
    std::lock_guard lock(table_mutex());
    table()[current_thread_id()] = Entry{tid, 3};
}

void thread_priority_unregister_current() {
    std::lock_guard lock(table_mutex());
    table().erase(current_thread_id());
}

bool set_thread_priority(ThreadId thread, int priority) {
    if (priority < 1 || priority > 5)
        return false;
    std::lock_guard lock(table_mutex());
    auto it = table().find(thread);
    if (it == table().end())
        return false;
    it->second.priority = priority;
    // Linux gives each thread its own nice value. Raising it above normal needs privileges
    // that a desktop user lacks; the emulated phone still honours the request.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(it->second.host_tid), nice_for(priority));
    return true;
}

int get_thread_priority(ThreadId thread) {
    std::lock_guard lock(table_mutex());
    auto it = table().find(thread);
    return it == table().end() ? 0 : it->second.priority;
}

bool keep_to_one_core() {
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        return false;
    const sched_param normal{};
    sched_setscheduler(0, SCHED_BATCH, &normal);  // best effort
    return true;
}

}  // namespace platform
