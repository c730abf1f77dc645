// The step table's own chunk and its morph-chunk exchange.
#include "KxChunk.h"
#include "KxTable.h"

void KxTable::write(KxChunk& chunk)
{
    chunk.addFloat(defaultValue);
    chunk.addFloat(max);
    chunk.addFloat(min);
    chunk.addInt(static_cast<int>(kMarker));
    chunk.addInt(1);
    chunk.addInt(static_cast<int>(size));
    for (unsigned long i = 0; i < size; ++i)
        chunk.addFloat(getValueRelative(i));
}

int KxTable::read(KxChunk& chunk, bool skip) { return readTable(chunk, skip); }

int KxTable::readTable(KxChunk& chunk, bool skip)
{
    const float storedDefault = chunk.getFloat();
    const float storedMax = chunk.getFloat();
    const float storedMin = chunk.getFloat();
    const int word = chunk.getInt();
    long count = word;
    // The layout without marker (the count right after the three floats) is older
    // and holds relative values; with the marker, version 1 and above are absolute.
    bool relative = true;
    if (static_cast<unsigned>(word) == kMarker) {
        relative = chunk.getInt() <= 0;
        count = chunk.getInt();
    }
    // The size must be real and its values present before anything changes.
    if (chunk.hasError() || count < 1)
        return 3;
    if (static_cast<unsigned long>(count) > chunk.wordsRemaining()) {
        chunk.setError(); // the data ends inside this table
        return 3;
    }
    const auto n = static_cast<unsigned long>(count);
    if (skip) {
        for (unsigned long k = 0; k < n; ++k)
            chunk.getFloat();
        return chunk.hasError() ? 3 : 1;
    }
    beginRebuild();
    defaultValue = storedDefault;
    max = storedMax;
    min = storedMin;
    setSize(n, kxTableReset);
    endRebuild();
    for (unsigned long k = 0; k < n; ++k) {
        const float v = chunk.getFloat();
        if (relative)
            setValueRelative(k, v);
        else
            setValue(k, v);
    }
    return chunk.hasError() ? 3 : 1;
}

void KxTable::readMorphChunk(KxMorphChunk& morph)
{
    for (unsigned long k = 0; k < morph.values.size(); ++k)
        setValueRelative(k, morph.values[k]);
}

void KxTable::writeMorphChunk(KxChunk& chunk, KxMorphChunk& morph)
{
    chunk.getFloat();
    chunk.getFloat();
    chunk.getFloat();
    chunk.getInt();
    for (unsigned long k = 0; k < size && !chunk.hasError(); ++k) {
        const float v = chunk.getFloat();
        if (!chunk.hasError())
            morph.addValue(v);
    }
}
