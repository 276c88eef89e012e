/*
 * Holds UTF-8 song texts for the encoding tests and hands them out by group. Songs() and
 * TwoCharacterTitles() return views of constant tables: the Japanese, Western European, Cyrillic
 * and ASCII songs come from the arrays here, the Chinese texts from the spans declared in
 * SongCorpusData.h. The calls share no mutable state, so their order does not matter. CasesOf() in
 * LegacyCorpus.cpp encodes these texts for one row at a time, so the characters and lengths chosen
 * here decide which songs a row can hold and which ID3v1 fields are cut.
 */
#include "tests/tags/corpus/SongCorpus.h"

#include "tests/tags/corpus/SongCorpusData.h"

namespace corpus {
namespace {

// clang-format off
constexpr Song kJapanese[] = {
    {"春よ、来い", "松任谷由実", "THE DANCING SUN"},
    {"川の流れのように", "美空ひばり", "川の流れのように"},
    {"上を向いて歩こう", "坂本九", "上を向いて歩こう"},
    {"世界に一つだけの花", "SMAP", "世界に一つだけの花"},
    {"夜に駆ける", "YOASOBI", "THE BOOK"},
    {"紅蓮華", "LiSA", "LEO-NiNE"},
    {"Lemon", "米津玄師", "STRAY SHEEP"},
    {"打上花火", "DAOKO × 米津玄師", "打上花火"},
    {"千本桜", "黒うさP", "千本桜"},
    {"ひまわりの約束", "秦基博", "ひまわりの約束"},
    {"粉雪", "レミオロメン", "HORIZON"},
    {"桜", "コブクロ", "NAMELESS WORLD"},
    {"涙そうそう", "夏川りみ", "南風"},
    {"島唄", "THE BOOM", "思春期"},
    {"少年時代", "井上陽水", "ハンサムボーイ"},
    {"糸", "中島みゆき", "EAST ASIA"},
    {"地上の星", "中島みゆき", "短篇集"},
    {"赤いスイートピー", "松田聖子", "Pineapple"},
    {"木綿のハンカチーフ", "太田裕美", "心が風邪をひいた日"},
    {"残酷な天使のテーゼ", "高橋洋子", "残酷な天使のテーゼ"},
    {"炎", "LiSA", "炎"},
    {"前前前世", "RADWIMPS", "君の名は。"},
    {"小さな恋のうた", "MONGOL800", "MESSAGE"},
    {"チェリー", "スピッツ", "インディゴ地平線"},
    {"ロビンソン", "スピッツ", "ハチミツ"},
    {"空も飛べるはず", "スピッツ", "ハチミツ"},
    {"楓", "スピッツ", "フェイクファー"},
    {"天体観測", "BUMP OF CHICKEN", "jupiter"},
    {"青と夏", "Mrs. GREEN APPLE", "青と夏"},
    {"マリーゴールド", "あいみょん", "瞬間的シックスセンス"},
    {"君はロックを聴かない", "あいみょん", "君はロックを聴かない"},
    {"白日", "King Gnu", "CEREMONY"},
    {"香水", "瑛人", "香水"},
    {"うっせぇわ", "Ado", "狂言"},
    {"新時代", "Ado", "ウタの歌 ONE PIECE FILM RED"},
    {"ハナミズキ", "一青窈", "一青想"},
    {"secret base ～君がくれたもの～", "ZONE", "Z"},
    {"恋", "星野源", "恋"},
    {"女々しくて", "ゴールデンボンバー", "女々しくて"},
    {"津軽海峡・冬景色", "石川さゆり", "365日恋もよう"},
    {"天城越え", "石川さゆり", "天城越え"},
    {"時の流れに身をまかせ", "テレサ・テン", "時の流れに身をまかせ"},
    {"勝手にシンドバッド", "サザンオールスターズ", "熱い胸さわぎ"},
    {"いとしのエリー", "サザンオールスターズ", "10ナンバーズ・からっと"},
    {"TSUNAMI", "サザンオールスターズ", "バラッド3"},
    {"瞳をとじて", "平井堅", "SENTIMENTALovers"},
    {"雪の華", "中島美嘉", "LOVE"},
    {"桜坂", "福山雅治", "桜坂"},
    {"First Love", "宇多田ヒカル", "First Love"},
    {"夜空ノムコウ", "SMAP", "SMAP 011 ス"},
    {"怪物", "YOASOBI", "怪物"},
    {"群青", "YOASOBI", "THE BOOK"},
    {"猫", "DISH//", "猫"},
    {"魔法の絨毯", "川崎鷹也", "I believe in love"},
    {"さくらんぼ", "大塚愛", "LOVE PUNCH"},
    {"負けないで", "ZARD", "揺れる想い"},
    {"愛は勝つ", "KAN", "野球選手が夢だった。"},
    {"だんご3兄弟", "速水けんたろう、茂森あゆみ", "だんご3兄弟"},
    {"366日", "HY", "HeartY"},
    {"なごり雪", "イルカ", "イルカ・ライヴ"},
    {"さよならの夏", "手嶌葵", "コクリコ坂から"},
    {"君をのせて", "井上あずみ", "天空の城ラピュタ"},
    {"いつも何度でも", "木村弓", "千と千尋の神隠し"},
    {"となりのトトロ", "井上あずみ", "となりのトトロ"},
    {"ルージュの伝言", "荒井由実", "COBALT HOUR"},
    {"やさしさに包まれたなら", "荒井由実", "MISSLIM"},
    {"硝子の少年", "KinKi Kids", "A album"},
    {"ありがとう", "いきものがかり", "ハジマリノウタ"},
    {"帰りたくなったよ", "いきものがかり", "My song Your song"},
    {"Story", "AI", "MIC-A-HOLIC A.I."},
    {"栄光の架橋", "ゆず", "1 ～ONE～"},
    {"夏色", "ゆず", "ゆずの素"},
    {"終わりなき旅", "Mr.Children", "終わりなき旅"},
    {"名もなき詩", "Mr.Children", "深海"},
    {"innocent world", "Mr.Children", "Atomic Heart"},
    {"情熱大陸", "葉加瀬太郎", "情熱大陸"},
    {"乾杯", "長渕剛", "乾杯"},
    {"星影のワルツ", "千昌夫", "星影のワルツ"},
    {"北国の春", "千昌夫", "北国の春"},
    {"愛燦燦", "美空ひばり", "愛燦燦"},
};

// Written in Windows-1252 and in UTF-8. A character outside Windows-1252 would drop its song from
// the Windows-1252 rows without a message, while the UTF-8 rows kept it. The curly quotes, dashes,
// ellipses and "œ" are wanted variety: Windows-1252 puts them in 0x80 to 0x9F, where ISO 8859-1
// has only control codes. "Tous les garçons et les filles" tests the ID3v1 width: its 30
// characters take 30 bytes in Windows-1252 and 31 in UTF-8, which loses the last "s". Songs in
// plain ASCII throughout, such as "Fernando", give the same bytes in both encodings.
constexpr Song kWestern[] = {
    {"Non, je ne regrette rien", "Édith Piaf", "Non, je ne regrette rien"},
    {"La Vie en rose", "Édith Piaf", "La Vie en rose"},
    {"Sous le ciel de Paris", "Édith Piaf", "Sous le ciel de Paris"},
    {"Ne me quitte pas", "Jacques Brel", "La Valse à mille temps"},
    {"Je t'aime… moi non plus", "Serge Gainsbourg & Jane Birkin", "Jane Birkin – Serge Gainsbourg"},
    {"Comme d'habitude", "Claude François", "Comme d'habitude"},
    {"Papaoutai", "Stromae", "Racine carrée"},
    {"Formidable", "Stromae", "Racine carrée"},
    {"Déjà vu", "Beyoncé", "B'Day"},
    {"Halo", "Beyoncé", "I Am… Sasha Fierce"},
    {"Café del Mar", "Energy 52", "Café del Mar"},
    {"Für Elise", "Ludwig van Beethoven", "Klavierstücke"},
    {"Über sieben Brücken musst du gehn", "Karat", "Über sieben Brücken"},
    {"Männer", "Herbert Grönemeyer", "4630 Bochum"},
    {"Ohne dich", "Rammstein", "Reise, Reise"},
    {"Frühling in Paris", "Rammstein", "Liebe ist für alle da"},
    {"Major Tom (Völlig losgelöst)", "Peter Schilling", "Fehler im System"},
    {"Schrei nach Liebe", "Die Ärzte", "Die Bestie in Menschengestalt"},
    {"Mein kleiner grüner Kaktus", "Comedian Harmonists", "Die Comedian Harmonists"},
    {"Bésame mucho", "Consuelo Velázquez", "Bésame mucho"},
    {"Corazón espinado", "Santana", "Supernatural"},
    {"Oye cómo va", "Santana", "Abraxas"},
    {"Bamboléo", "Gipsy Kings", "Gipsy Kings"},
    {"Señorita", "Shawn Mendes & Camila Cabello", "Shawn Mendes"},
    {"Mañana", "Peggy Lee", "Mañana"},
    {"Águas de Março", "Elis Regina & Tom Jobim", "Elis & Tom"},
    {"Garota de Ipanema", "João Gilberto", "Getz/Gilberto"},
    {"Canção do Mar", "Dulce Pontes", "Lágrimas"},
    {"Più bella cosa", "Eros Ramazzotti", "Dove c'è musica"},
    {"L'italiano", "Toto Cutugno", "L'italiano"},
    {"Volare (Nel blu dipinto di blu)", "Domenico Modugno", "Nel blu dipinto di blu"},
    {"Jóga", "Björk", "Homogenic"},
    {"Hoppípolla", "Sigur Rós", "Takk..."},
    {"Svefn-g-englar", "Sigur Rós", "Ágætis byrjun"},
    {"Ace of Spades", "Motörhead", "Ace of Spades"},
    {"Kickstart My Heart", "Mötley Crüe", "Dr. Feelgood"},
    {"Ça plane pour moi", "Plastic Bertrand", "Ça plane pour moi"},
    {"Tous les garçons et les filles", "Françoise Hardy", "Tous les garçons et les filles"},
    {"Les Champs-Élysées", "Joe Dassin", "Les Champs-Élysées"},
    {"L'été indien", "Joe Dassin", "Le Costume blanc"},
    {"Poupée de cire, poupée de son", "France Gall", "Poupée de son"},
    {"Dernière danse", "Indila", "Mini World"},
    {"Je ne suis pas un héros", "Daniel Balavoine", "Un autre monde"},
    {"Sommaren är kort", "Tomas Ledin", "Sommaren är kort"},
    {"Dansevise", "Grethe & Jørgen Ingmann", "Dansevise"},
    {"Don’t Stop Me Now", "Queen", "Jazz"},
    {"It’s My Life", "Bon Jovi", "Crush"},
    {"“Heroes”", "David Bowie", "“Heroes”"},
    {"Adieu", "Cœur de pirate", "Blonde"},
    {"Shape of You", "Ed Sheeran", "÷"},
    {"Mambo No. 5", "Lou Bega", "A Little Bit of Mambo"},
    {"Éxtasis", "Lucía Méndez", "Éxtasis"},
    {"Vivir mi vida", "Marc Anthony", "3.0"},
    {"Es ist ein Schnee gefallen", "Ougenweide", "Ougenweide"},
    {"Küssen verboten", "Die Prinzen", "Küssen verboten"},
    {"Der Kommissar", "Falco", "Einzelhaft"},
    {"Rock Me Amadeus", "Falco", "Falco 3"},
    {"Moi… Lolita", "Alizée", "Gourmandises"},
    {"Et si tu n'existais pas", "Joe Dassin", "Le Jardin du Luxembourg"},
    {"Rosas", "La Oreja de Van Gogh", "Lo que te conté mientras te hacías la dormida"},
    {"Les Feuilles mortes", "Yves Montand", "Les Feuilles mortes"},
    {"Mon amant de Saint-Jean", "Lucienne Delyle", "Mon amant de Saint-Jean"},
    {"Hymne à l'amour", "Édith Piaf", "Hymne à l'amour"},
    {"Ça ira", "Les Enfoirés", "Ça ira"},
    {"Où sont les femmes?", "Patrick Juvet", "Paris by Night"},
    {"Désenchantée", "Mylène Farmer", "L'autre..."},
    {"Libertine", "Mylène Farmer", "Ainsi soit je..."},
    {"Tombé pour la France", "Étienne Daho", "Pop Satori"},
    {"Père Noël", "Tino Rossi", "Petit Papa Noël"},
    {"Mädchen aus Ostberlin", "Udo Lindenberg", "Ball Pompös"},
    {"Verdammt, ich lieb' dich", "Matthias Reim", "Reim"},
    {"Skandal im Sperrbezirk", "Spider Murphy Gang", "Dolce Vita"},
    {"Griechischer Wein", "Udo Jürgens", "Griechischer Wein"},
    {"Über den Wolken", "Reinhard Mey", "Mein achtel Lorbeerblatt"},
    {"Fernando", "ABBA", "Greatest Hits"},
    {"Små grodorna", "Traditional", "Midsommar"},
    {"Flickorna på TV2", "Gyllene Tider", "Gyllene Tider"},
    {"Niña", "Reik", "Secuencia"},
    {"Corazón partío", "Alejandro Sanz", "Más"},
    {"Bailando", "Enrique Iglesias", "Sex and Love"},
    {"La camisa negra", "Juanes", "Mi sangre"},
    {"Açaí", "Djavan", "Luz"},
    {"Sozinho", "Caetano Veloso", "Prenda minha"},
    {"Ragazzo fortunato", "Jovanotti", "Lorenzo 1992"},
    {"Perché no?", "Lucio Battisti", "Il nostro caro angelo"},
    {"Tú me dejaste de querer", "C. Tangana", "El Madrileño"},
    {"Ölüm", "Ceza", "Rapstar"},
    {"Smørrebrød", "Aqua", "Aquarium"},
    {"Årstiderna", "Evert Taube", "Taube"},
    {"Ærø", "Kim Larsen", "Forklædt som voksen"},
};

// Written only in UTF-8, where each Cyrillic letter takes two bytes, so an ID3v1 field holds at
// most 15 of them. "Звезда по имени Солнце" shows both effects of the cut: the text up to the
// space after "имени" takes 29 bytes, and byte 30 is the first half of "С". The expected text
// leaves out that half letter, and trimming then removes the space. "Миллион алых роз" takes
// exactly 30 bytes, so it is flagged as cut although it is whole, and "Районы-кварталы" stays just
// below with 29. Some songs mix in Latin letters, as in "МакSим", or use Ukrainian ones such as
// "і" and "Ґ".
constexpr Song kCyrillic[] = {
    {"Группа крови", "Кино", "Группа крови"},
    {"Звезда по имени Солнце", "Кино", "Звезда по имени Солнце"},
    {"Кукушка", "Кино", "Чёрный альбом"},
    {"Последний герой", "Кино", "Начальник Камчатки"},
    {"Катюша", "Лидия Русланова", "Катюша"},
    {"Калинка", "Ансамбль Александрова", "Калинка"},
    {"Миллион алых роз", "Алла Пугачёва", "Как тревожен этот путь"},
    {"Выхода нет", "Сплин", "Гранатовый альбом"},
    {"Я свободен", "Кипелов", "Путь наверх"},
    {"Прованс", "Ёлка", "Точно ртуть алоэ"},
    {"Районы-кварталы", "Звери", "Районы-кварталы"},
    {"Знаешь ли ты", "МакSим", "Мой рай"},
    {"Обійми", "Океан Ельзи", "Земля"},
    {"Червона рута", "Софія Ротару", "Червона рута"},
    {"Стефанія", "Kalush Orchestra", "Стефанія"},
    {"Кони привередливые", "Владимир Высоцкий", "Кони привередливые"},
    {"Беспечный ангел", "Ария", "Генератор зла"},
    {"Нас не догонят", "t.A.T.u.", "200 по встречной"},
    {"Всё идёт по плану", "Гражданская оборона", "Всё идёт по плану"},
    {"Город золотой", "Аквариум", "Десять стрел"},
    {"Ой, то не вечер", "Мельница", "Ангелофрения"},
    {"Трава у дома", "Земляне", "Трава у дома"},
    {"Владимирский централ", "Михаил Круг", "Мадам"},
    {"Гаснут старые дворы", "Браво", "Хиты про любовь"},
    {"Ґалатея", "Жадан і Собаки", "Хулігани"},
};

// Every character here must stay below 0x80. Ascii is this group's only writing, so a song with a
// curly apostrophe or an accented letter would fail in Encode() and appear in no row at all; that
// is why "Sweet Child O' Mine" has a straight apostrophe. One field is longer than an ID3v1 field:
// "(What's the Story) Morning Glory?" has 33 bytes and is stored as "(What's the Story) Morning
// Glo". As each character is one byte, that cut cannot split one.
constexpr Song kAscii[] = {
    {"Bohemian Rhapsody", "Queen", "A Night at the Opera"},
    {"Hotel California", "Eagles", "Hotel California"},
    {"Imagine", "John Lennon", "Imagine"},
    {"Yesterday", "The Beatles", "Help!"},
    {"Smells Like Teen Spirit", "Nirvana", "Nevermind"},
    {"Billie Jean", "Michael Jackson", "Thriller"},
    {"Wonderwall", "Oasis", "(What's the Story) Morning Glory?"},
    {"Like a Rolling Stone", "Bob Dylan", "Highway 61 Revisited"},
    {"Purple Rain", "Prince and the Revolution", "Purple Rain"},
    {"Back in Black", "AC/DC", "Back in Black"},
    {"Take On Me", "a-ha", "Hunting High and Low"},
    {"Stairway to Heaven", "Led Zeppelin", "Led Zeppelin IV"},
    {"Africa", "Toto", "Toto IV"},
    {"Rolling in the Deep", "Adele", "21"},
    {"Blinding Lights", "The Weeknd", "After Hours"},
    {"Sweet Child O' Mine", "Guns N' Roses", "Appetite for Destruction"},
    {"Wind of Change", "Scorpions", "Crazy World"},
    {"Losing My Religion", "R.E.M.", "Out of Time"},
    {"Paint It Black", "The Rolling Stones", "Aftermath"},
    {"Enter Sandman", "Metallica", "Metallica"},
};

// clang-format on

} // namespace

// Row::Name() puts this text at the start of a row's name, as in "Japanese in Shift_JIS, ID3v1",
// so a change here renames the rows.
std::string_view GroupName(Group group) {
    switch (group) {
    case Group::SimplifiedChinese:
        return "Simplified Chinese";
    case Group::TraditionalChinese:
        return "Traditional Chinese";
    case Group::Japanese:
        return "Japanese";
    case Group::WesternEuropean:
        return "Western European";
    case Group::Cyrillic:
        return "Cyrillic";
    // The last group leaves the switch for the return below. With no default label, a compiler
    // that checks enum switches can point out a group added later, and the function still returns
    // a value on every path.
    case Group::Ascii:
        break;
    }
    return "ASCII";
}

// Arrays turn into spans with their size taken from the declaration, so a song can be added to a
// table without changing a count here. Only the view is returned: the songs are not copied, and
// the arrays in this file last as long as the program.
std::span<const Song> Songs(Group group) {
    switch (group) {
    case Group::SimplifiedChinese:
        // The Chinese tables are already spans, so this returns a copy of the span that refers to
        // the same songs.
        return data::kSimplifiedSongs;
    case Group::TraditionalChinese:
        return data::kTraditionalSongs;
    case Group::Japanese:
        // Kana and kanji take two bytes each in Shift_JIS and three in UTF-8, so one song can be
        // whole in one ID3v1 row and cut in another. "やさしさに包まれたなら" has 11 characters: 22 bytes in
        // Shift_JIS, which fit, and 33 in UTF-8, of which the first 30 hold ten whole characters.
        // The name kJapanese also exists in LegacyCorpus.cpp for a list of encodings; the unnamed
        // namespaces keep the two apart.
        return kJapanese;
    case Group::WesternEuropean:
        return kWestern;
    case Group::Cyrillic:
        return kCyrillic;
    case Group::Ascii:
        break;
    }
    return kAscii;
}

// Rows() asks whether this span is empty to decide if a group gets title-only rows, and CasesOf()
// then turns each title into a song with an empty artist and album. The shortness is the point:
// two Chinese characters give a reader four bytes to judge by in GBK or Big5, and usually six in
// UTF-8.
std::span<const std::string_view> TwoCharacterTitles(Group group) {
    switch (group) {
    case Group::SimplifiedChinese:
        return data::kSimplifiedTwoCharacterTitles;
    case Group::TraditionalChinese:
        return data::kTraditionalTwoCharacterTitles;
    // Unlike the switches above, this one has a default, so a new group gets no title-only rows
    // until it is given a case here. The empty span is a normal answer, not an error.
    default:
        return {};
    }
}

} // namespace corpus
