// Window-class controls drawn into bitmaps: the widget is rendered, never shown, so the picture is
// the same on a display and on the offscreen platform.
#include "ControlPicture.h"

#include "Graphics.h"
#include "GraphicsQt.h"
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "WidgetsQt.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace kp {

bool PaintControlPicture(TControl &Control, TBitmap &Bitmap) {
    auto *widgetControl = dynamic_cast<IWidgetControl *>(&Control);
    if (!widgetControl || Control.GetWidth() <= 0 || Control.GetHeight() <= 0)
        return false;
    try {
        WidgetsNeeded();
    } catch (const EInvalidOperation &) {
        return false;
    }
    // Outside a shown form the widget is made alone, as a window that is never shown.
    const bool made = !WidgetExists(&Control);
    if (made)
        widgetControl->CreateWidget();
    ScopeExit drop([&] {
        if (made)
            DestroyWidget(&Control);
    });
    QWidget *widget = WidgetOf(&Control);
    if (!widget)
        return false;
    widget->resize(Control.GetWidth(), Control.GetHeight());
    widget->ensurePolished();
    Bitmap.SetSize(Control.GetWidth(), Control.GetHeight());
    QImage &image = *Bitmap.Image();
    image.fill(widget->palette().color(widget->backgroundRole()));
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return true;
}

} // namespace kp
