#pragma once
// The target cells' hint picture, compiled in as ":/TargetClickHint.png" and
// shared by all windows once loaded. GUI thread only.
class QPixmap;
class QString;

// Null while it cannot be loaded; each call tries again until it loads, and
// then it is kept.
const QPixmap* TargetClickHint();

namespace TargetClickHintTesting {
// Loads the picture from path instead of ":/TargetClickHint.png"; an empty
// text goes back to the compiled-in picture.
void SetPicturePath(const QString& path);
// Forgets the loaded picture.
void Reset();
}  // namespace TargetClickHintTesting
