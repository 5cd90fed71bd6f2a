// Test helpers that build .npy files byte by byte, as numpy and hostile
// writers would, and run code as an unprivileged user.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Magic, version, little-endian header length (two bytes for version 1, four
// otherwise), the header text as given, then the data.
inline std::string npyBytes(int version, const std::string& header, const std::string& data) {
    std::string out = "\x93NUMPY";
    out += (char)version;
    out += '\0';
    const size_t length = header.size();
    const int lengthBytes = version == 1 ? 2 : 4;
    for (int i = 0; i < lengthBytes; ++i) out += (char)((length >> (8 * i)) & 0xff);
    return out + header + data;
}

// The bytes of each value as `T`, in little- or big-endian order.
template <typename T>
std::string elementBytes(const std::vector<double>& values, bool bigEndian) {
    std::string out;
    for (double v : values) {
        T t = (T)v;
        unsigned char b[sizeof(T)];
        std::memcpy(b, &t, sizeof(T));  // the test machines are little-endian
        for (size_t i = 0; i < sizeof(T); ++i) out += (char)b[bigEndian ? sizeof(T) - 1 - i : i];
    }
    return out;
}

// Runs `body` in a child process whose user and group are `nobody` when the
// test runs as root (root may write any file), and returns its exit status.
inline int runUnprivileged(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the user of runUnprivileged can reach `path`: a folder above it that
// only its owner may enter (a private home or checkout) stops that user.
inline bool unprivilegedCanReach(const std::string& path) {
    return runUnprivileged([&] { return access(path.c_str(), F_OK) == 0 ? 0 : 1; }) == 0;
}
