/*
 * Both public calls go through spawn, which starts a child with posix_spawnp and this process's
 * environment. It then hands the pid to a detached thread that waits for it, so a finished child
 * is not left as a zombie. launchProcess puts the child in a new process group and may change its
 * directory; openWithDesktop does neither.
 */
#include "platform/sys/shell.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform::sys {

namespace {

void reapInBackground(pid_t pid) {
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool spawn(const std::string* workingDirectory, const std::vector<std::string>& args, bool ownGroup) {
    if (args.empty()) {
        errno = EINVAL;
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // The pointers point into args, which stays alive until posix_spawnp returns.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty working directory leaves the child in this process's current directory.
    if (workingDirectory && !workingDirectory->empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory->c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (ownGroup) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child's own pid its process-group id.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns its error instead of setting errno, so the error is copied there
        // for callers.
        errno = rc;
        return false;
    }
    reapInBackground(pid);
    return true;
}

}  // namespace

std::string desktopOpener() {
    const char* opener = std::getenv("VANTREL_OPENER");
    if (opener && *opener) {
        return opener;
    }
    return "xdg-open";
}

bool openWithDesktop(const std::string& target) {
    return spawn(nullptr, {desktopOpener(), target}, false);
}

bool launchProcess(const std::string& workingDirectory, const std::vector<std::string>& argv) {
    return spawn(&workingDirectory, argv, true);
}

}  // namespace platform::sys
