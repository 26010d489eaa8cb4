// Runs a program from an argument vector (no shell): started, or started and
// waited for.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

struct ProgramRun {
    std::string workingDirectory;              // empty: this process's
    std::vector<std::string> environment;      // "NAME=value" added to ours, replacing ours of that name
    std::string stderrFile;                    // empty: inherited
    std::string stdoutFile;                    // empty: inherited
};

// Starts the program (args[0], looked for on PATH unless it names a path);
// its pid, or -1 when it could not be started. The caller waits for it.
inline pid_t startProgram(const std::vector<std::string>& args, const ProgramRun& run = ProgramRun()) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const auto& mine : run.environment) {
            size_t eq = mine.find('=');
            if (eq != std::string::npos && entry.compare(0, eq + 1, mine, 0, eq + 1) == 0) replaced = true;
        }
        if (!replaced) envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), run.environment.begin(), run.environment.end());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!run.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, run.workingDirectory.c_str());
    }
    if (!run.stderrFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, run.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (!run.stdoutFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, run.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit status, or -1000 when the program did not exit normally or could
// not be started.
inline int runProgram(const std::vector<std::string>& args, const ProgramRun& run = ProgramRun()) {
    const pid_t pid = startProgram(args, run);
    if (pid < 0) return -1000;
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}
