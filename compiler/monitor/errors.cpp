// The error numbers and their messages, and the recording of an error on a
// statement: the first error of a statement stays, every error fails the
// file.
#include "compiler/monitor/errors.h"

#include "common/cp866.h"

namespace {

// Messages by number; element 0 (no error) has no text. A few messages carry
// a Latin letter that looks like its Cyrillic twin, as the listings have
// always shown them; the comment says where. A text longer than 45 characters
// is kept cut at 45.
constexpr Str<45> msgtext[NERRTEXT + 1] = {
    ""_cp,
    "Недопустимый первый символ метки(цифра)"_cp,  // 1
    "Двойная метка "_cp,  // 2
    "Oтсутствует команда"_cp,  // 3, Latin O first
    "Неверная команда"_cp,  // 4
    "Cинтаксическая ошибка"_cp,  // 5, Latin C first
    "Отсутствует первый операнд"_cp,  // 6
    "Отсутствует второй операнд"_cp,  // 7
    "Ошибка  операндов"_cp,  // 8
    "Недопустимый операнд"_cp,  // 9
    "Отсутствует третий операнд"_cp,  // 10
    "Отсутствует \"]\""_cp,  // 11
    "Отсутствует \"[\""_cp,  // 12
    "Отсутствует параметр в базе"_cp,  // 13
    "Неверный параметр"_cp,  // 14
    "Превышено значение параметра "_cp,  // 15
    "Двойное имя "_cp,  // 16
    "Отсутствует \"=\""_cp,  // 17
    "Отсутствует метка"_cp,  // 18
    "Отсутствует \" "_cp,  // 19
    "Превышен размер строковой константы"_cp,  // 20
    "Параметр - не цифра"_cp,  // 21
    "Превышено количество WRITE-команд = 30"_cp,  // 22
    "Превышено количество WRTFL-команд = 16"_cp,  // 23
    "Превышено число файловых  команд  = 30 "_cp,  // 24
    "Неверное значение WRITE команды  0<v<17 "_cp,  // 25
    "Отсутствует имя функции"_cp,  // 26
    "Отсутствует \"(\" "_cp,  // 27
    "Отсутствуют параметры "_cp,  // 28
    "Отсутствует \")\" "_cp,  // 29
    "Операнд должен быть ячейкой монитора М[х]"_cp,  // 30
    "Двойное имя операнда "_cp,  // 31
    "Неверная операнд-метка(ком.CMP,READNUM)"_cp,  // 32
    "Недопустимый второй oреранд"_cp,  // 33, Latin o in the last word
    "Cсылка на команду не файлового типа"_cp,  // 34, Latin C first
    "Cсылка на команду не WRITE и не DS"_cp,  // 35, Latin C first
    "Знач.параметра oп1.за пределами границ"_cp,  // 36, Latin o before п1
    "Знач.параметра oп2.за пределами границ"_cp,  // 37, Latin o before п2
    "Знач.параметра oп3.за пределами границ"_cp,  // 38, Latin o before п3
    "Cсылка на ком.файлового типа или WRITE"_cp,  // 39, Latin C first
    "Недопустимый первый операнд"_cp,  // 40
    "WRTFL последов.оп1:1->2->3->4-> "_cp,  // 41
    "Недопустимый оператор EQVIP внутри прототипа!"_cp,  // 42
    "Неопределенный тип первого  операнда        !"_cp,  // 43
    "Неопределенный тип второго  операнда        !"_cp,  // 44
    "Неопределенный тип третьего операнда        !"_cp,  // 45
    "Недопустимый операнд: ограничение реализации "_cp,  // 46
    "Превышено число команд в файле "_cp,  // 47
    "Неинициализированное значение в базе "_cp,  // 48
    "Недопустимое смешение типов операндов"_cp,  // 49
    "Допускается до четырех операндов в повторител"_cp,  // 50
    "Много операндов ЛИБО комментарий не начинаетс"_cp,  // 51
    "Отсутствует первый    операнд"_cp,  // 52
    "Отсутствует второй    операнд"_cp,  // 53
    "Отсутствует третий    операнд"_cp,  // 54
    "Отсутствует четвертый операнд"_cp,  // 55
    "Отсутствует пятый     операнд"_cp,  // 56
    " Нет закрывающей \"  ИЛИ слишком длинная строк"_cp,  // 57
    "Стековая память исчерпана!"_cp,  // 58
    "НЕТ ФАЙЛА ПРОТОТИПА!"_cp,  // 59
    "Ошибка в операторе EQVIP!"_cp,  // 60
};

}  // namespace

std::string_view ERRTEXT(int n) {
    if (n < 1 || n > NERRTEXT) return {};
    return msgtext[n].view();
}

// A statement number outside the table records nothing on a statement, but
// the file still fails.
void SETERR(Ctx& c, int stmt, int err) {
    if (stmt >= 1 && stmt <= MAXU && c.usr.SR[stmt].ERR == 0) c.usr.SR[stmt].ERR = static_cast<uint8_t>(err);
    c.job.ferr = true;
}
