// libFuzzer target: one line of "history.jsonl". The quick reader of the program's own lines must
// agree with the full JSON reader on every input (it may only give up and leave it to that reader).
#include "monitor/HistoryRecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    if (decodeHistoryLine(line) != decodeHistoryJson(line)) std::abort();
    return 0;
}
