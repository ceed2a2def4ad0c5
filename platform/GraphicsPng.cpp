// PNG output of bitmaps, for hosts and examples that show a painted page as a picture file.
#include "Graphics.h"

#include <QImage>
#include <QString>

namespace kp {

bool TBitmap::SaveToPngFile(const std::string &fileName) const {
    const QImage *image = Image();
    return image && !image->isNull() && image->save(QString::fromStdString(fileName), "PNG");
}

} // namespace kp
