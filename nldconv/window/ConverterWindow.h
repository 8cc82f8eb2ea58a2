#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "ConverterForm.h"
#include "TonePlayer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kov {

// The dialog "ASCII to NLD Converter": renders a ConverterForm and forwards what the user does.
// Loading and writing run on a worker thread; the progress bar shows the fraction of the source
// read, every control but the message line is disabled meanwhile, and closing the dialog stops the
// reader at its next check.
class ConverterWindow : public QDialog {
    Q_OBJECT

public:
    // Asks for a file: title, start folder, whether to save; none when cancelled.
    using FileChooser = std::function<std::optional<QString>(const QString& title,
                                                             const QString& folder, bool save)>;
    // Sounds a tone (hertz, milliseconds) or, with 0 hertz, the note alarm.
    using Sounder = std::function<void(int hertz, int ms)>;

    explicit ConverterWindow(QWidget* parent = nullptr);
    ~ConverterWindow() override;

    // Tests script the file dialogs and record the sounds.
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void setSounder(Sounder sounder) { m_sounder = std::move(sounder); }
    bool busy() const { return m_form.busy(); }

    // Loads `path` into "Source File" as a dropped file is loaded; nothing is converted until
    // the user presses "Convert".
    void openSource(const QString& path);

    void reject() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    void chooseSource();
    void chooseDestination();
    void convert();
    void startLoad(std::optional<CONVERTER> job);
    // The row count and interval the last load found; only a load sets them, so what the user
    // typed stays through every other action.
    void showLoadedFields();
    // Every other text and the enabled state from the form.
    void render();
    void sound(FormSound s);
    void stopWork();
    // Runs `work` on the worker thread; the function it returns is run on the window's thread
    // by poll(), which also shows the progress. The worker never calls into Qt.
    void runWorker(std::function<std::function<void()>(std::stop_token)> work);
    void handBack(std::function<void()> finish);
    void poll();

    ConverterForm m_form;
    FileChooser m_chooser;
    Sounder m_sounder;
    // The tones the default sounder plays; the terminal's bell without a sound device.
    TonePlayer m_tones{TonePlayer::Output::Sound, TonePlayer::Bell::Terminal};
    std::mutex m_doneMutex;
    std::function<void()> m_done;  // the finished work's step for the window thread
    std::atomic<double> m_fraction{0.0};
    std::jthread m_worker;  // last: joined before the members it uses go
    QLineEdit* m_source = nullptr;
    QLineEdit* m_destination = nullptr;
    QLineEdit* m_size = nullptr;
    QLineEdit* m_interval = nullptr;
    QComboBox* m_format = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_chooseSource = nullptr;
    QPushButton* m_chooseDestination = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QTimer* m_progressTimer = nullptr;
};

// The program's window form: shows the dialog (exit status 0 when it is closed), with `source`
// loaded into "Source File" when given, or, without a display, beeps 100 Hz for 100 ms, names the
// command-line form on standard error and returns 1.
int RunConverterWindow(int argc, char** argv, const std::optional<QString>& source = std::nullopt);

}  // namespace kov
