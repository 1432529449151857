#include "FileReading.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

std::atomic<std::size_t> ReadOnWorkers{0};

// The wait before the progress window shows, and the step of its updates. Files of many
// megabytes together show it at once: their reading, and what is built of them after it
// (the series of a million rows), take long enough to want it.
constexpr int ShowAfterMs = 150;
constexpr std::uintmax_t ShowAtOnceBytes = 16u << 20;
constexpr int UpdateEveryMs = 50;

} // namespace

std::size_t FilesReadOnWorkers()
{
    return ReadOnWorkers.load();
}

void ReadFilesWithProgress(std::vector<TFileRead> &Files, QWidget *Parent, std::unique_ptr<QWidget> *Keep)
{
    const std::size_t Count = Files.size();
    if (Count == 0)
        return;
    // Progress as bytes of all files together; the sizes are known before reading.
    std::vector<std::uintmax_t> Sizes;
    std::uintmax_t Total = 0;
    for (const TFileRead &F : Files) {
        std::error_code Ec;
        const std::uintmax_t Size = std::filesystem::file_size(F.Name, Ec);
        Sizes.push_back(Ec ? 0 : Size);
        Total += Ec ? 0 : Size;
    }
    // Bytes read of each file, and whether a worker is reading it now.
    const std::unique_ptr<std::atomic<std::uintmax_t>[]> FileDone(new std::atomic<std::uintmax_t>[Count]);
    const std::unique_ptr<std::atomic<bool>[]> Reading(new std::atomic<bool>[Count]);
    for (std::size_t I = 0; I < Count; ++I) {
        FileDone[I] = 0;
        Reading[I] = false;
    }
    // The largest files first: a large file begun last would keep one worker busy alone at
    // the end while the others wait.
    std::vector<std::size_t> Order(Count);
    for (std::size_t I = 0; I < Count; ++I)
        Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(),
                     [&Sizes](std::size_t A, std::size_t B) { return Sizes[A] > Sizes[B]; });
    std::atomic<std::size_t> Next{0};
    std::atomic<bool> Finished{false};
    auto Done = [&] {
        std::uintmax_t Sum = 0;
        for (std::size_t I = 0; I < Count; ++I)
            Sum += FileDone[I].load();
        return Sum;
    };

    // The last worker to end wakes the waiting thread through an event to this object.
    QObject Wake;
    const std::size_t Workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, Count);
    std::atomic<std::size_t> Running{Workers};
    auto Work = [&] {
        for (std::size_t N = Next++; N < Count; N = Next++) {
            const std::size_t I = Order[N];
            TFileRead &F = Files[I];
            Reading[I] = true;
            std::atomic<std::uintmax_t> &Mine = FileDone[I];
            const std::uintmax_t Size = Sizes[I];
            try {
                F.Read([&Mine, Size](std::uintmax_t Bytes) { Mine = std::min(Bytes, Size); });
            } catch (...) {
                F.Error = std::current_exception();
            }
            Mine = Size;
            Reading[I] = false;
            ++ReadOnWorkers;
        }
        if (--Running == 0) {
            Finished = true;
            QMetaObject::invokeMethod(
                &Wake, [] {}, Qt::QueuedConnection);
        }
    };
    std::vector<std::thread> Threads;
    for (std::size_t W = 0; W < Workers; ++W)
        Threads.emplace_back(Work);

    // The progress window, shown only when reading takes more than a moment.
    std::unique_ptr<QWidget> Window;
    QLabel *Caption = nullptr;
    QProgressBar *Bar = nullptr;
    auto Update = [&] {
        if (!Window)
            return;
        // The caption names the file begun last of those still being read (a small file
        // begun after a large one ends first: the large one is named again).
        const std::size_t Begun = std::min(Next.load(), Count);
        std::size_t Named = Order[Begun > 0 ? Begun - 1 : 0];
        bool Measured = false;
        bool AnyReading = false;
        for (std::size_t N = Begun; N-- > 0;) {
            const std::size_t I = Order[N];
            if (!Reading[I])
                continue;
            if (!AnyReading)
                Named = I;
            AnyReading = true;
            Measured = Measured || Files[I].Measured;
        }
        Caption->setText(QStringLiteral("Reading %1").arg(QString::fromStdString(Files[Named].Name)));
        // Bytes of all files together while a file that counts them is read; a busy bar while
        // only files that do not are.
        Bar->setRange(0, Measured || !AnyReading ? 100 : 0);
        if (Measured || !AnyReading)
            Bar->setValue(Total > 0 ? static_cast<int>(100.0 * static_cast<double>(Done()) / static_cast<double>(Total))
                                    : 0);
    };
    QTimer Show;
    Show.setSingleShot(true);
    QObject::connect(&Show, &QTimer::timeout, [&] {
        if (Finished)
            return;
        if (Parent) {
            Window = std::make_unique<QWidget>(Parent, Qt::Dialog);
            Window->setWindowModality(Qt::WindowModal);
        } else {
            Window = std::make_unique<QWidget>(nullptr, Qt::Window);
        }
        Window->setObjectName("LoadProgress");
        Window->setWindowTitle(QApplication::applicationDisplayName());
        auto *Layout = new QVBoxLayout(Window.get());
        Caption = new QLabel(Window.get());
        Bar = new QProgressBar(Window.get());
        Layout->addWidget(Caption);
        Layout->addWidget(Bar);
        Window->resize(360, Window->sizeHint().height());
        // Over the middle of the window it stands for.
        if (Parent && Parent->isVisible())
            Window->move(Parent->frameGeometry().center() - Window->rect().center());
        Update();
        Window->show();
    });
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, Update);
    Show.start(Total >= ShowAtOnceBytes ? 0 : ShowAfterMs);
    Tick.start(UpdateEveryMs);
    // Events are served until the last worker ends (its wake-up event ends the wait). Over a
    // parent, its input waits until the window-modal progress window shows and refuses it:
    // a click meanwhile would start a second action in the middle of this one.
    while (!Finished) {
        QEventLoop::ProcessEventsFlags Flags = QEventLoop::WaitForMoreEvents;
        if (Parent && !(Window && Window->isVisible()))
            Flags |= QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(Flags);
    }
    for (std::thread &T : Threads)
        T.join();
    Show.stop();
    Tick.stop();
    if (Keep && Window) {
        // The whole read, painted before it is handed over (it may have shown just before
        // the reading ended).
        Update();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        *Keep = std::move(Window);
    }
    Window.reset();
}
