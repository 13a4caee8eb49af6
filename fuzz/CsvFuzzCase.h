#pragma once

#include "transfer/uCsvImport.h"
#include "transfer/uCsvReading.h"

#include <cstddef>
#include <cstdint>

// The import one input runs, chosen by its hash as the wizard would choose: the kind of file, where
// the rows begin, whether the first holds titles, and (for half the inputs) small row limits.
struct TCsvFuzzCase
{
    quint32 hash = 0;
    TImportType type = TImportType::None; // None: the product import
    bool products = false;
    bool standard = false;
    TImportChoices choices;

    TCsvFuzzCase(const uint8_t* data, size_t size)
    {
        // FNV-1a: any change of the input may change every choice.
        hash = 2166136261u;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 16777619u;
        static const TImportType types[] = {TImportType::Act,     TImportType::Maximizer,
                                            TImportType::Goldmine, TImportType::Outlook,
                                            TImportType::OutlookExpress, TImportType::Other,
                                            TImportType::Standard, TImportType::None};
        type = types[hash % 8];
        products = type == TImportType::None;
        standard = type == TImportType::Standard;
        choices = TImportChoices{int(hash >> 3) % 4 + 1, ((hash >> 5) & 1) != 0,
                                 products || type == TImportType::Maximizer || ((hash >> 6) & 1) != 0};
        RowLimits() = TRowLimits();
        if ((hash >> 7) & 1)
            RowLimits() = TRowLimits{qsizetype(8 + (hash >> 8) % 512), qsizetype(1 + (hash >> 17) % 16)};
    }
};
