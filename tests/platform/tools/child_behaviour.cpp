// A child that ends in a chosen way:
//   child_behaviour exit CODE TEXT [FILLER]  writes TEXT and FILLER bytes of 'x' to stderr
//   child_behaviour signal NUMBER            kills itself with that signal
//   child_behaviour linger PIDFILE           leaves a grandchild holding stderr, exits 3
//   child_behaviour pause PIDFILE            writes its pid to PIDFILE and waits to be killed
//   child_behaviour late MS FILE             sleeps MS ms, writes more to stderr than a pipe
//                                            holds, then creates FILE and exits 0
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

[[noreturn]] void WritePidAndPause(const char* pidFile) {
    const std::string partial = std::string(pidFile) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file != nullptr) {
        std::fprintf(file, "%d\n", static_cast<int>(getpid()));
        std::fclose(file);
        std::rename(partial.c_str(), pidFile);
    }
    for (;;) {
        pause();  // until the test kills it
    }
}

int Linger(const char* pidFile) {
    const pid_t grandchild = fork();
    if (grandchild < 0) {
        return 2;
    }
    if (grandchild == 0) {
        WritePidAndPause(pidFile);
    }
    WriteAll(2, "leaving\n");
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "exit") == 0) {
        std::string output = argv[3];
        if (argc >= 5) {
            output.append(std::strtoul(argv[4], nullptr, 10), 'x');
        }
        WriteAll(2, output);
        return std::atoi(argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "signal") == 0) {
        raise(std::atoi(argv[2]));
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "linger") == 0) {
        return Linger(argv[2]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "late") == 0) {
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
        if (!WriteAll(2, std::string(1 << 20, 'x'))) {
            return 1;
        }
        std::ofstream(argv[3]) << "done\n";
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "pause") == 0) {
        WritePidAndPause(argv[2]);
    }
    std::fprintf(stderr, "usage: child_behaviour exit|signal|linger|pause|late ...\n");
    return 64;
}
