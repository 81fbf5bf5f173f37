#include "qt_sound_player.h"

#include "records/byteio.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The tone's resource sits in a static library, where nothing would pull its initialiser into the
// program; Q_INIT_RESOURCE does, and must stand outside any namespace.
static void initAlarmToneResource()
{
    Q_INIT_RESOURCE(alarm_tone);
}

namespace alarmdesk::app {

namespace {

// The longest a synchronous sound may hold the caller, whatever its header says.
constexpr int MaxBlockingMs = 10000;
// Slack for the file to load and the audio output to start.
constexpr int StartSlackMs = 300;
// The built-in alarm tone in the program's resources (alarm_tone.qrc).
constexpr const char* AlarmToneResource = ":/alarmdesk/alarm_tone.wav";

struct Completion
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;

    void finish()
    {
        const std::lock_guard guard(lock);
        finished = true;
        done.notify_all();
    }
};

// Why a file did not load: the effect only says that it did not.
SoundFailure loadFailure(const std::filesystem::path& file)
{
    if (file == BuiltInAlarmTone)
        return SoundFailure::NotPlayable;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return SoundFailure::FileMissing;
    std::ifstream in(file, std::ios::binary);
    char first = 0;
    if (std::filesystem::is_directory(file, error) || !in.read(&first, 1))
        return SoundFailure::FileUnreadable;
    return SoundFailure::NotPlayable;
}

} // namespace

// Lives on the player's thread; owns one effect per file, created on first use and again after
// it failed to load (the file may have been put right since).
class SoundWorker : public QObject
{
public:
    using Report = std::function<void(const SoundReport&)>;

    SoundWorker(Report report, QAudioDevice output, bool outputAvailable)
        : m_report(std::move(report)), m_output(std::move(output)), m_outputAvailable(outputAvailable)
    {
    }

    void play(const std::filesystem::path& file, bool toEnd, const std::shared_ptr<Completion>& completion)
    {
        auto request = std::make_shared<Request>(Request{file, toEnd, completion});
        QSoundEffect* effect = effectFor(file);
        if (loaded(effect)) {
            start(effect, request);
            return;
        }
        auto* watcher = new QObject(this);
        QObject::connect(effect, &QSoundEffect::statusChanged, watcher, [this, effect, request, watcher] {
            if (!loaded(effect) || request->done)
                return;
            watcher->deleteLater();
            start(effect, request);
        });
    }

    // Before the thread stops: the effects go while its event loop still runs, as they hand their
    // audio output to it for deletion.
    void release()
    {
        m_effects.clear();
        qDeleteAll(children()); // effects and watchers
    }

    // The system's outputs changed: sounds go to the new default output from now on.
    void useOutput(const QAudioDevice& output, bool available)
    {
        m_output = output;
        m_outputAvailable = available;
        for (const auto& [file, effect] : m_effects)
            effect->setAudioDevice(output);
    }

private:
    struct Request
    {
        std::filesystem::path file;
        bool toEnd = false;
        std::shared_ptr<Completion> completion;
        bool started = false;
        bool done = false;
    };

    // Loading is over, for better or worse.
    static bool loaded(const QSoundEffect* effect)
    {
        return effect->status() == QSoundEffect::Ready || effect->status() == QSoundEffect::Error;
    }

    void start(QSoundEffect* effect, const std::shared_ptr<Request>& request)
    {
        if (effect->status() == QSoundEffect::Error) {
            fail(*request, loadFailure(request->file));
            return;
        }
        if (!m_outputAvailable) {
            fail(*request, SoundFailure::NoAudioOutput);
            return;
        }
        // Started once it plays, finished once it stops. The watcher carries the connection and
        // goes with the end.
        auto* watcher = new QObject(this);
        auto check = [this, effect, request, watcher] {
            if (request->done)
                return;
            if (!request->started && effect->isPlaying()) {
                request->started = true;
                m_report({SoundReport::Kind::Started, request->file, request->toEnd});
            } else if (request->started && !effect->isPlaying()) {
                end(*request, {SoundReport::Kind::Finished, request->file, request->toEnd});
                watcher->deleteLater();
            }
        };
        QObject::connect(effect, &QSoundEffect::playingChanged, watcher, check);
        effect->play();
        check();
    }

    void fail(Request& request, SoundFailure failure)
    {
        end(request, {SoundReport::Kind::Failed, request.file, request.toEnd, failure});
    }

    void end(Request& request, const SoundReport& report)
    {
        request.done = true;
        m_report(report);
        if (request.completion)
            request.completion->finish();
    }

    QSoundEffect* effectFor(const std::filesystem::path& file)
    {
        auto found = m_effects.find(file);
        if (found != m_effects.end()) {
            if (found->second->status() != QSoundEffect::Error)
                return found->second;
            found->second->deleteLater();
            m_effects.erase(found);
        }
        // Qt keeps a sample that failed under its URL and never reports on it again: a file loaded
        // anew gets a URL of its own.
        auto* effect = new QSoundEffect(m_output, this);
        QUrl source = QtSoundPlayer::sourceOf(file);
        if (const int load = m_loads[file]++; load > 0)
            source.setQuery(QStringLiteral("load=%1").arg(load));
        effect->setSource(source);
        m_effects.emplace(file, effect);
        return effect;
    }

    Report m_report;
    QAudioDevice m_output;
    bool m_outputAvailable;
    std::map<std::filesystem::path, QSoundEffect*> m_effects;
    std::map<std::filesystem::path, int> m_loads;
};

QtSoundPlayer::QtSoundPlayer()
{
    initAlarmToneResource();
    m_devices = new QMediaDevices(&m_context);
    m_outputAvailable = !QMediaDevices::audioOutputs().isEmpty();
    // From the worker's thread to the observer on this one.
    auto report = [this](const SoundReport& r) {
        QMetaObject::invokeMethod(
            &m_context,
            [this, r] {
                if (observer())
                    observer()->soundReported(r);
            },
            Qt::QueuedConnection);
    };
    m_worker = new SoundWorker(report, QMediaDevices::defaultAudioOutput(), m_outputAvailable);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_devices, &QMediaDevices::audioOutputsChanged, &m_context, [this] { outputsChanged(); });
    m_thread.setObjectName("sound");
    m_thread.start();
}

QtSoundPlayer::~QtSoundPlayer()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->release(); }, Qt::BlockingQueuedConnection);
    // One more round through the worker's loop: what the effects left for deletion is gone then.
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void QtSoundPlayer::outputsChanged()
{
    const bool available = !QMediaDevices::audioOutputs().isEmpty();
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, output, available] { worker->useOutput(output, available); });
    if (available == m_outputAvailable)
        return;
    m_outputAvailable = available;
    if (observer())
        observer()->audioOutputChanged(available);
}

QUrl QtSoundPlayer::sourceOf(const std::filesystem::path& file)
{
    if (file == BuiltInAlarmTone)
        return QUrl(QStringLiteral("qrc") + QString::fromLatin1(AlarmToneResource));
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

void QtSoundPlayer::playAsync(const std::filesystem::path& file)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, file] { worker->play(file, false, nullptr); });
}

void QtSoundPlayer::playToEnd(const std::filesystem::path& file)
{
    int duration = 0;
    if (file == BuiltInAlarmTone) {
        QFile tone(QString::fromLatin1(AlarmToneResource));
        if (tone.open(QIODevice::ReadOnly)) {
            const QByteArray head = tone.read(4096);
            duration = wavHeaderDurationMs(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
        }
    } else {
        duration = wavDurationMs(file);
    }
    auto completion = std::make_shared<Completion>();
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, file, completion] { worker->play(file, true, completion); });
    const int limit = std::min(duration + StartSlackMs, MaxBlockingMs);
    std::unique_lock lock(completion->lock);
    completion->done.wait_for(lock, std::chrono::milliseconds(limit), [&] { return completion->finished; });
}

int QtSoundPlayer::wavDurationMs(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return wavHeaderDurationMs(head);
}

int QtSoundPlayer::wavHeaderDurationMs(std::string_view head)
{
    // RIFF header, then chunks: "fmt " gives the byte rate, "data" the length.
    if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0)
        return 0;
    records::ByteReader reader(head.substr(12));
    uint32_t byteRate = 0;
    while (reader.ok() && reader.remaining() >= 8) {
        const std::string_view id = reader.bytes(4);
        const uint32_t size = reader.u32();
        if (id == "fmt " && size >= 12) {
            records::ByteReader format(reader.bytes(size));
            format.skip(8); // format tag, channels, sample rate
            byteRate = format.u32();
            continue;
        }
        if (id == "data")
            return byteRate == 0 ? 0 : static_cast<int>(std::min<uint64_t>(uint64_t{size} * 1000 / byteRate, MaxBlockingMs));
        reader.skip(size);
    }
    return 0;
}

} // namespace alarmdesk::app
