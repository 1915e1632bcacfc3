// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run: plays a program file on the card without the window, as RUN does, printing
// each frame as it is written; STOP comes from --duration or Ctrl-C.
#include "link/frame.h"
#include "link/link.h"
#include "runner/rundriver.h"
#include "storage/programfile.h"

#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace movaldo;

namespace {

const char* const kHelp =
    "Usage : movaldo-run PROGRAMME --port PÉRIPHÉRIQUE [--pause MS] [--no-beep]\n"
    "                   [--duration SECONDES]\n"
    "\n"
    "Joue un programme d'automate sur l'interface de commande 8 servomoteurs sans ouvrir la\n"
    "fenêtre, comme le bouton RUN : ligne après ligne, sans fin, jusqu'à l'arrêt.\n"
    "Chaque trame est affichée quand elle est écrite, sur une ligne : le temps depuis le\n"
    "départ en millisecondes, puis ses quatre octets, par exemple :\n"
    "    0.4 ms  255, 2, 5, 200\n"
    "\n"
    "  PROGRAMME             le fichier du programme, lu comme le fait le bouton Load\n"
    "  --port PÉRIPHÉRIQUE   le port série de la carte (/dev/ttyUSB0, /dev/ttyS0, COM1...)\n"
    "  --pause MS            une pause de MS millisecondes après chaque ligne, comme\n"
    "                        « delay exec »\n"
    "  --no-beep             sans le bip de départ aux lignes « START: »\n"
    "  --duration SECONDES   s'arrête comme STOP au bout de SECONDES secondes (décimales\n"
    "                        permises) ; sans cette option, jusqu'à Ctrl-C\n"
    "  -h, --help            affiche cette aide\n"
    "\n"
    "Ctrl-C arrête comme STOP : la ligne en cours finit, attentes comprises, puis le\n"
    "programme s'arrête. Un second Ctrl-C quitte aussitôt.\n"
    "Code de sortie : 0 après l'arrêt ; 1 sur une erreur, écrite sur la sortie d'erreur\n"
    "(« Stack crash », fichier ou port impossible à ouvrir, ligne refusée, port perdu).\n";

struct Options {
    QString program;
    QString port;
    std::optional<qint64> pauseMs;
    bool beep = true;
    std::optional<double> durationSeconds;
    bool help = false;
};

void printErr(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Message texts keep the window's CR LF between lines; one line on a terminal.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" : "));
    while (text.endsWith(QStringLiteral(" : ")))
        text.chop(3);
    return text;
}

std::optional<double> decimal(const QString& text)
{
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale::system().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Parses the arguments; nullopt after writing what is wrong.
std::optional<Options> parse(const QStringList& args)
{
    Options o;
    QStringList positional;
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString arg = args[i];
        QString value;
        bool hasValue = false;
        if (arg.startsWith(u"--") && arg.contains(u'=')) {
            value = arg.section(u'=', 1);
            arg = arg.section(u'=', 0, 0);
            hasValue = true;
        }
        const auto takeValue = [&]() -> std::optional<QString> {
            if (hasValue)
                return value;
            if (i + 1 >= args.size()) {
                printErr(QStringLiteral("movaldo-run : l'option %1 attend une valeur.").arg(arg));
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == u"-h" || arg == u"--help") {
            o.help = true;
            return o;
        } else if (arg == u"--port") {
            const auto v = takeValue();
            if (!v)
                return std::nullopt;
            o.port = *v;
        } else if (arg == u"--pause") {
            const auto v = takeValue();
            if (!v)
                return std::nullopt;
            bool ok = false;
            const qint64 ms = v->toLongLong(&ok);
            if (!ok || ms < 0) {
                printErr(QStringLiteral("movaldo-run : --pause attend un nombre entier de "
                                        "millisecondes, pas « %1 ».")
                             .arg(*v));
                return std::nullopt;
            }
            o.pauseMs = ms;
        } else if (arg == u"--no-beep" && !hasValue) {
            o.beep = false;
        } else if (arg == u"--duration") {
            const auto v = takeValue();
            if (!v)
                return std::nullopt;
            const auto seconds = decimal(*v);
            if (!seconds || !(*seconds >= 0) || *seconds > 2e6) {
                printErr(QStringLiteral("movaldo-run : --duration attend un nombre de secondes "
                                        "(de 0 à 2000000), pas « %1 ».")
                             .arg(*v));
                return std::nullopt;
            }
            o.durationSeconds = seconds;
        } else if (arg.startsWith(u'-') && arg != u"-") {
            printErr(QStringLiteral("movaldo-run : option inconnue « %1 ».").arg(args[i]));
            return std::nullopt;
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 1) {
        printErr(positional.isEmpty()
                     ? QStringLiteral("movaldo-run : il manque le fichier du programme.")
                     : QStringLiteral("movaldo-run : un seul fichier de programme, pas %1.")
                           .arg(positional.size()));
        return std::nullopt;
    }
    o.program = positional.first();
    if (o.port.isEmpty()) {
        printErr(QStringLiteral("movaldo-run : il manque --port PÉRIPHÉRIQUE."));
        return std::nullopt;
    }
    return o;
}

// Ctrl-C and SIGTERM reach the event loop through a socket pair: a signal handler may only
// write a byte.
int g_signalFd = -1;

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd, &byte, 1);
}

// Without a sound server the beep is silent; Qt says so on stderr, which is no news worth
// printing among the frames.
QtMessageHandler g_defaultHandler = nullptr;

void quietAudio(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(u"PulseAudioService:"))
        return;
    g_defaultHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    g_defaultHandler = qInstallMessageHandler(quietAudio);
    const auto options = parse(application.arguments());
    if (!options) {
        printErr(QStringLiteral("Essayez « movaldo-run --help »."));
        return 1;
    }
    if (options->help) {
        std::fputs(kHelp, stdout);
        return 0;
    }

    const storage::LoadResult loaded = storage::loadProgramFile(options->program);
    if (!loaded.ok()) {
        printErr(QStringLiteral("Erreur : ") + oneLine(loaded.message));
        return 1;
    }
    link::Link line;
    if (!line.open(options->port)) {
        printErr(QStringLiteral("Erreur : ") + line.statusText());
        return 1;
    }

    runner::FixedRunSettings settings;
    settings.beep = options->beep;
    settings.delay = options->pauseMs.has_value();
    settings.pause = QString::number(options->pauseMs.value_or(0));
    runner::RunDriver driver(settings);
    int exitCode = 0;
    QElapsedTimer clock;

    QObject::connect(&driver, &runner::RunDriver::frameRequested, &driver,
                     [&](int card, int servo, int position) {
                         const auto frame = link::commandFrame(card, servo, position);
                         if (!frame || !line.write(frame->bytes)) {
                             printErr(QStringLiteral("Erreur : ") + line.statusText());
                             exitCode = 1;
                             QCoreApplication::exit(1);
                             return;
                         }
                         const QString text = QStringLiteral("%1 ms  %2\n")
                                                  .arg(clock.nsecsElapsed() / 1e6, 7, 'f', 1)
                                                  .arg(link::echoText(*frame));
                         std::fputs(text.toLatin1().constData(), stdout);
                         std::fflush(stdout);
                     });
    QObject::connect(&driver, &runner::RunDriver::messageRequested, &driver,
                     [&](const QString& text) {
                         printErr(QStringLiteral("Erreur : ") + text);
                         exitCode = 1;
                         driver.acknowledgeMessage();
                     });
    QObject::connect(&driver, &runner::RunDriver::runningChanged, &driver, [&](bool running) {
        if (!running)
            QCoreApplication::exit(exitCode);
    });

    int pair[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> signalNotifier;
    int stops = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
        g_signalFd = pair[1];
        signalNotifier = std::make_unique<QSocketNotifier>(pair[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &driver, [&] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(pair[0], &byte, 1);
            if (++stops == 1) {
                driver.stop();
            } else {
                exitCode = 130;
                QCoreApplication::exit(130);
            }
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    if (options->durationSeconds) {
        QTimer::singleShot(int(*options->durationSeconds * 1000), Qt::PreciseTimer, &driver,
                           [&driver] { driver.stop(); });
    }

    clock.start();
    driver.run(loaded.text);
    const int status = driver.isRunning() ? application.exec() : exitCode;
    line.close();
    return status;
}
