#include "view/ViewDocuments.h"

namespace zem::tovens
{

void ViewDocuments::refreshRingControls()
{
    // The view's ring refresh may publish through the documents' refreshRingControls,
    // which calls this hook again.
    if (refreshingRings || ! onRingControls)
        return;
    const juce::ScopedValueSetter<bool> guard (refreshingRings, true);
    onRingControls();
}

} // namespace zem::tovens
