#include "qt_sound_player.h"

#include "records/byteio.h"

#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace alarmdesk::app {

namespace {

// The longest a synchronous sound may hold the caller, whatever its header says.
constexpr int MaxBlockingMs = 10000;
// Slack for the audio output to start.
constexpr int StartSlackMs = 300;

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

} // namespace

// Lives on the player's thread; owns one effect per file, created on first use.
class SoundWorker : public QObject
{
public:
    void play(const std::filesystem::path& file, bool skipWhenPlaying, const std::shared_ptr<Completion>& completion)
    {
        if (skipWhenPlaying && anyPlaying()) {
            finish(completion);
            return;
        }
        QSoundEffect* effect = effectFor(file);
        if (effect->status() == QSoundEffect::Error) {
            finish(completion);
            return;
        }
        if (completion) {
            // Finished when it stops after having played, or turns out unplayable. The watcher
            // object carries the connections and goes with the first finish.
            auto* watcher = new QObject(this);
            auto started = std::make_shared<bool>(effect->isPlaying());
            auto check = [effect, completion, watcher, started] {
                if (effect->isPlaying())
                    *started = true;
                if ((*started && !effect->isPlaying()) || effect->status() == QSoundEffect::Error) {
                    completion->finish();
                    watcher->deleteLater();
                }
            };
            QObject::connect(effect, &QSoundEffect::playingChanged, watcher, check);
            QObject::connect(effect, &QSoundEffect::statusChanged, watcher, check);
        }
        effect->play();
    }

private:
    static void finish(const std::shared_ptr<Completion>& completion)
    {
        if (completion)
            completion->finish();
    }

    bool anyPlaying() const
    {
        for (const auto& [file, effect] : m_effects) {
            if (effect->isPlaying())
                return true;
        }
        return false;
    }

    QSoundEffect* effectFor(const std::filesystem::path& file)
    {
        auto found = m_effects.find(file);
        if (found != m_effects.end())
            return found->second;
        auto* effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        m_effects.emplace(file, effect);
        return effect;
    }

    std::map<std::filesystem::path, QSoundEffect*> m_effects;
};

QtSoundPlayer::QtSoundPlayer()
{
    m_worker = new SoundWorker;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName("sound");
    m_thread.start();
}

QtSoundPlayer::~QtSoundPlayer()
{
    m_thread.quit();
    m_thread.wait();
}

void QtSoundPlayer::playAsync(const std::filesystem::path& file)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, file] { worker->play(file, true, nullptr); });
}

void QtSoundPlayer::playToEnd(const std::filesystem::path& file)
{
    const int duration = wavDurationMs(file);
    if (duration <= 0)
        return;
    auto completion = std::make_shared<Completion>();
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, file, completion] { worker->play(file, false, completion); });
    const int limit = std::min(duration + StartSlackMs, MaxBlockingMs);
    std::unique_lock lock(completion->lock);
    completion->done.wait_for(lock, std::chrono::milliseconds(limit), [&] { return completion->finished; });
}

int QtSoundPlayer::wavDurationMs(const std::filesystem::path& file)
{
    // RIFF header, then chunks: "fmt " gives the byte rate, "data" the length.
    std::ifstream in(file, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0)
        return 0;
    records::ByteReader reader(std::string_view(head).substr(12));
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
