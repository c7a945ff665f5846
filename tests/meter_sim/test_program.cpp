// The meter_sim program: its options, and an SNRM sent by hand (socat, and
// the same with a plain socket) answered by a UA.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "Test_client.h"

using namespace simtest;

namespace {

// Runs the built meter_sim executable as a child process and checks its command-line handling and
// its answer to a hand-sent SNRM over TCP and a pseudo-terminal. Process forks the program with
// standard input and output on pipes, reads its output against a deadline and collects its exit
// status, killing and reaping it on destruction if no Wait did so. The TCP and terminal tests
// first read the banner line to learn the listening port or device path, then send the fixed SNRM
// and expect the fixed UA. Each test ends with Stop and expects exit status 0, so shutting down
// cleanly on SIGTERM or SIGINT is checked as well.
const std::string kProgram = std::string(ULVET_BINARY_DIR) + "/tools/meter_sim/meter_sim";

// Replies are compared as strings with HexOf output, so the spacing and letter case here must
// match that format exactly.
const char kSnrm[] = "7E A0 20 03 21 93 7D D9 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E";
const char kUa[] = "7E A0 20 21 03 73 73 98 81 80 14 05 02 00 80 06 02 00 80 07 04 00 00 00 01 08 04 00 00 00 01 CE 6A 7E";

// A child process with its standard input and output on pipes.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv) {
        int in[2], out[2];
        // If a pipe cannot be made, pid_ stays -1, so Started() reports false and the destructor
        // signals nothing.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // dup2 gives the copies on 0 and 1 no close-on-exec flag, so only these survive execvp
            // while every other pipe end closes in the new program.
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // If execvp fails, the child leaves at once without running the test's code, and Wait
            // reports 127.
            _exit(127);
        }
        // The parent drops the child's ends so that a read sees end of stream once the child
        // closes its output, and the child sees end of input after CloseInput.
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Process() {
        if (stdin_ >= 0) close(stdin_);
        if (stdout_ >= 0) close(stdout_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }
    void Write(const Bytes& b) {
        ssize_t n = write(stdin_, b.data(), b.size());
        (void)n;
    }
    void CloseInput() {
        close(stdin_);
        stdin_ = -1;
    }
    // Standard output until `stop` appears, the stream ends or the time runs out.
    std::string Read(int timeoutMs, const std::string& stop = "") {
        std::string s;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The stop string is checked before polling, so text already buffered returns without
            // waiting for more.
            if (!stop.empty() && s.find(stop) != std::string::npos) return s;
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return s;
            pollfd p{stdout_, POLLIN, 0};
            // A poll time-out or error returns whatever has been collected so far.
            if (poll(&p, 1, left) <= 0) return s;
            char buf[4096];
            ssize_t n = read(stdout_, buf, sizeof buf);
            // A read of 0 means the child closed its output.
            if (n <= 0) return s;
            s.append(buf, static_cast<size_t>(n));
        }
    }
    // Sends the signal and waits for the exit status (-1: did not end in time).
    int Stop(int sig = SIGTERM) {
        kill(pid_, sig);
        return Wait(10000);
    }
    int Wait(int timeoutMs) {
        // Checks every 10 ms, so a time-out of 10000 ms allows about 1000 checks before -1.
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                // A signal death is reported as 128 plus the signal number, e.g. SIGKILL gives
                // 137, so it never looks like a normal exit code from 0 to 127.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    bool reaped_ = false;
};

uint16_t PortOf(const std::string& banner) {
    size_t at = banner.find("127.0.0.1:");
    if (at == std::string::npos) return 0;
    return static_cast<uint16_t>(std::stoi(banner.substr(at + 10)));
}

// The shell's command -v returns 0 only when socat is found on the path.
bool HaveSocat() { return system("command -v socat > /dev/null 2>&1") == 0; }

}  // namespace

TEST(Program, HelpListsTheOptions) {
    Process p({kProgram, "--help"});
    ASSERT_TRUE(p.Started());
    std::string help = p.Read(10000);
    EXPECT_EQ(p.Wait(10000), 0);
    for (const char* option : {"--tcp", "--pty", "--udp", "--udp-base", "--mode-e", "--baud", "--password", "--client",
                               "--server-address", "--max-info", "--max-pdu", "--rows", "--period", "--clock",
                               "--drop-rx", "--drop-tx", "--corrupt-fcs", "--wrong-ns", "--cut-at-block",
                               "--byte-delay", "--frame-delay", "--split-frames", "--silent", "--reject-password",
                               "--family", "--special-days", "--calendar-entries", "--verbose", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_NE(help.find("127.0.0.1:4059"), std::string::npos);
}

TEST(Program, RefusesUnknownOptionsAndBadValues) {
    for (std::vector<std::string> args : {std::vector<std::string>{kProgram, "--frobnicate"},
                                          std::vector<std::string>{kProgram, "--rows", "many"},
                                          std::vector<std::string>{kProgram, "--tcp"},
                                          std::vector<std::string>{kProgram, "--mode-e-baud", "9"},
                                          std::vector<std::string>{kProgram, "--family", "other"}}) {
        Process p(args);
        // Every case must exit with status 2, including --tcp given without its value.
        EXPECT_EQ(p.Wait(10000), 2) << args[1];
    }
}

TEST(Program, SnrmWithSocatGetsUa) {
    if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
    // Port 0 lets the system choose a free port, which the banner then reports.
    Process meter({kProgram, "--tcp", "0"});
    ASSERT_TRUE(meter.Started());
    uint16_t port = PortOf(meter.Read(10000, "\n"));
    ASSERT_NE(port, 0);
    // socat sends the SNRM from its standard input and copies the answer to
    // its output; the meter closes the connection after the client's end.
    Process socat({"socat", "-t", "5", "STDIO", "TCP:127.0.0.1:" + std::to_string(port)});
    socat.Write(H(kSnrm));
    socat.CloseInput();
    std::string answer = socat.Read(10000);  // until socat ends
    EXPECT_EQ(socat.Wait(10000), 0);
    EXPECT_EQ(HexOf(Bytes(answer.begin(), answer.end())), kUa);
    EXPECT_EQ(meter.Stop(), 0);
}

TEST(Program, SnrmWithASocketGetsUa) {
    Process meter({kProgram, "--tcp", "127.0.0.1:0", "--server-address", "1:1", "--rows", "10"});
    ASSERT_TRUE(meter.Started());
    uint16_t port = PortOf(meter.Read(10000, "\n"));
    ASSERT_NE(port, 0);
    auto pipe = TcpPipe(port);
    FrameReader reader(*pipe);
    pipe->Write(H(kSnrm));
    EXPECT_EQ(HexOf(reader.Next()), kUa);
    EXPECT_EQ(meter.Stop(SIGINT), 0);
}

TEST(Program, PseudoTerminalWithFaults) {
    Process meter({kProgram, "--pty", "--baud", "9600", "--drop-rx", "1"});
    ASSERT_TRUE(meter.Started());
    std::string banner = meter.Read(10000, "\n");
    size_t at = banner.find("/dev/");
    ASSERT_NE(at, std::string::npos) << banner;
    // The device path runs from "/dev/" to the end of the banner line.
    std::string path = banner.substr(at, banner.find('\n', at) - at);
    SerialPipe line(path, 9600);
    FrameReader reader(line);
    line.Write(H(kSnrm));
    EXPECT_TRUE(reader.Next(300).empty());  // the first frame is dropped
    line.Write(H(kSnrm));
    EXPECT_EQ(HexOf(reader.Next()), kUa);
    EXPECT_EQ(meter.Stop(), 0);
}
