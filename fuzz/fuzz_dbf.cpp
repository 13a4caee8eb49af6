// The contact database of the contact-manager import: the input is the .dbf file, opened and read
// through the automation object the import window uses, every field of every contact.
#include "FuzzSupport.h"

#include "transfer/uActLink.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    // The stand-in contact manager counts as installed when its file is in the program directory.
    Fuzz::writeFile(ActStandIn::filePath(), "[Application]\r\nDatabaseOpen=1\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = Fuzz::scratchFile(QStringLiteral("contacts.dbf"));
    Fuzz::writeFile(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::unique_ptr<IActDatabase> database = CreateActDatabase();
    database->Open(file);
    if (!database->IsOpen())
        return 0;
    database->DatabaseVersion();
    IActContacts& contacts = database->Contact();
    const int count = contacts.RecordCount();
    Fuzz::check(count >= 0, "a negative contact count");
    int read = 0;
    contacts.MoveFirst();
    while (!contacts.IsEOF()) {
        ReadActCustomer([&](int number) { return contacts.Data(number); });
        contacts.MoveNext();
        ++read;
        Fuzz::check(read <= count, "more contacts than the count");
    }
    Fuzz::check(read == count, "fewer contacts than the count");
    database->Close();
    return 0;
}
