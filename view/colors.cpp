/*
 * Unpacks the three colour bytes by masking; bits above the third are ignored.
 */
#include "view/colors.h"

namespace dw {

QColor ColorFromBgr(unsigned bgr) {
  return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                static_cast<int>((bgr >> 16) & 0xFFu));
}

}  // namespace dw
