#pragma once

// TFrmSplash: the splash and about window. Without border or caption, centred
// on the desktop, above all other windows; it shows Images/Splash.jpg from
// the host program's folder at the picture's size, or its plain background
// at its design size when the file is missing. The about window closes on a
// click; both free themselves when closed.

#include <QDialog>
#include <QImage>
#include <QString>

class TFrmSplash : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool CloseByClick READ CloseByClick)
    Q_PROPERTY(bool HasPicture READ HasPicture)

public:
    TFrmSplash(QWidget *owner, bool closeByClick);

    // Design size without a picture.
    static constexpr int DesignWidth = 347;
    static constexpr int DesignHeight = 240;

    // Images/Splash.jpg in the host program's folder.
    static QString PictureFileName();

    bool CloseByClick() const { return FCloseByClick; }
    const QImage &Image() const { return FImage; }
    bool HasPicture() const { return !FImage.isNull(); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CentreOnDesktop();

    bool FCloseByClick;
    QImage FImage;
};

// The splash window of ShowSplashWindow: shown without waiting and painted at
// once; CloseSplash closes it when there is one.
void ShowSplash();
void CloseSplash();
// The open splash window, or nullptr.
TFrmSplash *CurrentSplash();
// The about window, modally; its modal result.
int ShowAbout();
