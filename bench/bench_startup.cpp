// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of movaldo against a bare Qt window of the same build, on a private Xvfb: for each
// program, the time from its process's start to its windows mapped, and its resident memory
// once shown. The two are started in turns, every start in the home folder of the ones before
// (the settings file kept) and, apart, every first start in a fresh one. movaldo starts on the
// simulated card, so its "Carte simulée" window opens beside the main window.
// Usage: bench_startup [ROUNDS [MOVALDO]], MOVALDO another movaldo executable to measure.
#include "link/line.h"
#include "link/portnames.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 15000;
// Time left to the program to paint its first frames before its memory is read.
constexpr int kSettleMs = 300;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts `argv` with `env`, its output thrown away (Xvfb's notes on the displays it tried,
// the sanitizer build's reports on the system's libraries); 0 on failure.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : 0;
}

// A private X server, found with -displayfd so that no display number is guessed.
struct Xvfb {
    pid_t pid = 0;
    std::string display;

    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // The write end must survive the exec; the read end must not.
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset"},
                    env);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto start = Clock::now();
        while (pid > 0 && msSince(start) < kTimeoutMs) {
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            const ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        return true;
    }
};

// The top-level windows being mapped, as the X server reports them.
class MapWatch {
public:
    explicit MapWatch(const std::string& display)
        : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        if (!ok())
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }

    bool ok() const { return xcb_connection_has_error(m_connection) == 0; }

    // The times (ms from `start`) of the next `count` maps of ordinary windows; fewer when
    // `child` ends or nothing comes before the time-out.
    std::vector<double> waitForMaps(int count, Clock::time_point start, pid_t child)
    {
        std::vector<double> times;
        m_mapped.clear();
        pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (int(times.size()) < count && msSince(start) < kTimeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                       &std::free);
                if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                    continue;
                // Menus and tool tips bypass the window manager; they are not the windows.
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect) {
                    times.push_back(msSince(start));
                    m_mapped.push_back(map->window);
                }
            }
            if (int(times.size()) >= count || waitpid(child, nullptr, WNOHANG) == child)
                break;
            poll(&p, 1, 20);
        }
        return times;
    }

    // Asks the windows last mapped to close, as their close box does, so that the program
    // ends as a user ends it (and leaves no stale lock for the next start).
    void closeMapped()
    {
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
        for (const xcb_window_t window : m_mapped) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = deleteWindow;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&message));
        }
        xcb_flush(m_connection);
    }

    // Lets pending events go by for `ms`.
    void drain(int ms)
    {
        const auto start = Clock::now();
        pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
                std::free(event);
            const int left = ms - int(msSince(start));
            if (left <= 0)
                break;
            poll(&p, 1, left);
        }
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_connection;
    std::vector<xcb_window_t> m_mapped;
};

// Resident memory of `pid` in MB, from /proc.
double residentMb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct Start {
    std::vector<double> maps; // ms to each window mapped
    double rssMb = 0;
};

// A home folder of its own, with the settings and runtime folders the programs look for.
std::unique_ptr<QTemporaryDir> newHome()
{
    auto home = std::make_unique<QTemporaryDir>();
    if (!home->isValid() || !QDir(home->path()).mkpath(QStringLiteral("run")))
        return nullptr;
    QFile::setPermissions(home->filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return home;
}

// Starts `argv` in `home` (a fresh one when null), waits for `windows` windows, reads its
// memory, ends it.
std::optional<Start> startOnce(MapWatch& watch, const std::string& display,
                               const std::vector<std::string>& argv, int windows,
                               const QTemporaryDir* home)
{
    std::unique_ptr<QTemporaryDir> fresh;
    if (!home) {
        fresh = newHome();
        home = fresh.get();
    }
    if (!home)
        return std::nullopt;
    const std::vector<std::pair<std::string, std::string>> own{
        {"DISPLAY", display},
        {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", home->path().toStdString()},
        {"XDG_CONFIG_HOME", home->filePath(QStringLiteral("config")).toStdString()},
        {"XDG_RUNTIME_DIR", home->filePath(QStringLiteral("run")).toStdString()}};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (std::none_of(own.begin(), own.end(), [&](const auto& o) { return o.first == name; }))
            env.push_back(entry);
    }
    for (const auto& [name, value] : own)
        env.push_back(name + "=" + value);

    watch.drain(0);
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, env);
    if (pid == 0)
        return std::nullopt;
    Start result;
    result.maps = watch.waitForMaps(windows, start, pid);
    watch.drain(kSettleMs);
    result.rssMb = residentMb(pid);
    watch.closeMapped();
    const auto closing = Clock::now();
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (msSince(closing) > 3000) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        watch.drain(5);
    }
    // Its windows go with its connection; let the server report that before the next start.
    watch.drain(50);
    if (int(result.maps.size()) < windows)
        return std::nullopt;
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double lowest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    Xvfb server;
    if (!server.start()) {
        std::printf("Xvfb did not start (is it installed?)\n");
        return 0;
    }
    MapWatch watch(server.display);
    if (!watch.ok()) {
        std::printf("no connection to Xvfb on %s\n", server.display.c_str());
        return 0;
    }
    std::vector<std::string> movaldo{argc > 2 ? argv[2] : MOVALDO_EXECUTABLE};
    // With an adapter plugged in, Com1 would be that adapter and no card window would open.
    if (!movaldo::link::presentAdapters().isEmpty()) {
        movaldo.push_back("--port");
        movaldo.push_back(movaldo::link::kSimulationDevice.toStdString());
    }
    // The bare window is the yardstick; the same with one line of text says what merely
    // drawing text costs (the bare window never loads a font).
    struct Figures {
        std::vector<double> shown, firstMapped, rss;
        int failures = 0;
    };
    struct Program {
        const char* name;
        std::vector<std::string> argv;
        int windows;
        // Every start after its first in the same home folder, as a user starts it day
        // after day; first starts (no settings file yet) in fresh folders, apart.
        std::unique_ptr<QTemporaryDir> home;
        Figures later = {}, first = {};
    };
    Program programs[] = {{"bare Qt window", {MOVALDO_BARE_WINDOW}, 1, newHome()},
                          {"bare, one label", {MOVALDO_BARE_WINDOW, "--label"}, 1, newHome()},
                          {"movaldo", movaldo, 2, newHome()}};
    constexpr int kPrograms = int(std::size(programs));
    // Also puts the programs' libraries in the page cache.
    for (Program& program : programs) {
        if (!program.home ||
            !startOnce(watch, server.display, program.argv, program.windows, program.home.get())) {
            std::printf("%s did not show its window%s within %d s\n", program.name,
                        program.windows > 1 ? "s" : "", kTimeoutMs / 1000);
            return 0;
        }
    }

    for (int round = 0; round < rounds; ++round) {
        for (const bool fresh : {false, true}) {
            // Each goes first in turn, so that none always follows the same one.
            for (int i = 0; i < kPrograms; ++i) {
                Program& program = programs[(round + i) % kPrograms];
                Figures& figures = fresh ? program.first : program.later;
                const auto s = startOnce(watch, server.display, program.argv, program.windows,
                                         fresh ? nullptr : program.home.get());
                if (!s) {
                    ++figures.failures;
                    continue;
                }
                figures.firstMapped.push_back(s->maps.front());
                figures.shown.push_back(s->maps.back());
                figures.rss.push_back(s->rssMb);
            }
        }
    }

    std::printf("start-up under Xvfb %s, %d rounds, the programs in turns (medians; shown: "
                "every window mapped)\n",
                server.display.c_str(), rounds);
    for (const bool fresh : {false, true}) {
        std::printf("%s\n", fresh ? "first starts (fresh home folder, no settings file)"
                                  : "later starts (settings file kept from the first)");
        const Figures& bare = fresh ? programs[0].first : programs[0].later;
        for (const Program& program : programs) {
            const Figures& f = fresh ? program.first : program.later;
            std::printf("  %-16s shown %6.1f ms (fastest %6.1f)  RSS %5.1f MB", program.name,
                        median(f.shown), lowest(f.shown), median(f.rss));
            if (program.windows > 1)
                std::printf("   main window mapped at %.1f ms, then « Carte simulée »",
                            median(f.firstMapped));
            if (&f != &bare)
                std::printf("   ratio %.2f, RSS %+.1f MB",
                            median(bare.shown) > 0 ? median(f.shown) / median(bare.shown) : 0.0,
                            median(f.rss) - median(bare.rss));
            std::printf("\n");
            if (f.failures > 0)
                std::printf("  %d starts showed no window within %d s and are left out\n",
                            f.failures, kTimeoutMs / 1000);
        }
    }
    std::printf("target for movaldo against the bare Qt window: ratio at most 1.2, RSS at most "
                "+8 MB\n");
    return 0;
}
