#pragma once

/// Opens /dev/null in place of standard input, output or error when the program was
/// started with them closed: otherwise the first files and pipes it opens would take their
/// numbers, and a report meant for standard output would land in one of them.
void OpenNullInPlaceOfClosedStandardStreams();
