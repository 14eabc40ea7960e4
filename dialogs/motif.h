// The motifs of the button pictures, kept apart from the layouts so that the
// pictures need nothing of them.
#pragma once

namespace dw {

// Motifs of the 32 x 32 button pictures (our own artwork, drawn as SVG).
enum class Motif {
  None,
  Lightning,
  StopSign,
  PieChart,
  TableWindow,
  Floppy,
  Notebook,
  PersonDoor,
  InfoI,
  DoorArrow,
  ArrowLeft,
  ArrowRight
};

}  // namespace dw
