-- The company database: one row per reimbursed invoice.
PRAGMA user_version = 1;

CREATE TABLE 发票报销 (
    发票代码 TEXT NOT NULL CHECK (typeof(发票代码) = 'text' AND length(发票代码) <= 50),
    发票号码 TEXT NOT NULL CHECK (typeof(发票号码) = 'text' AND length(发票号码) <= 50),
    开票金额 NUMERIC CHECK (开票金额 IS NULL OR (typeof(开票金额) IN ('integer', 'real')
                                              AND abs(开票金额) < 1e16 AND round(开票金额, 2) = 开票金额)),
    开票日期 TEXT CHECK (开票日期 IS NULL OR (typeof(开票日期) = 'text' AND length(开票日期) <= 50)),
    -- Through the day number, so that 2019-02-30 is not taken for a date.
    报销时间 TEXT NOT NULL CHECK (报销时间 IS strftime('%Y-%m-%d %H:%M:%S', julianday(报销时间))),
    报销人 TEXT CHECK (报销人 IS NULL OR (typeof(报销人) = 'text' AND length(报销人) <= 50)),
    报销方式 INTEGER NOT NULL CHECK (typeof(报销方式) = 'integer'),
    校验码 TEXT CHECK (校验码 IS NULL OR (typeof(校验码) = 'text' AND length(校验码) <= 50))
);

-- The invoice key: a racing second append fails instead of adding a duplicate.
CREATE UNIQUE INDEX 发票报销_发票 ON 发票报销 (发票代码, 发票号码);
-- The order of the records window's search, which reads its pages through it.
CREATE INDEX 发票报销_报销时间_发票 ON 发票报销 (报销时间, 发票代码, 发票号码);

-- The number of rows, kept exact by the triggers so that counting costs nothing.
CREATE TABLE 发票报销_数量 (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    数量 INTEGER NOT NULL
);
INSERT INTO 发票报销_数量 (id, 数量) VALUES (1, 0);

CREATE TRIGGER 发票报销_增加 AFTER INSERT ON 发票报销
BEGIN
    UPDATE 发票报销_数量 SET 数量 = 数量 + 1 WHERE id = 1;
END;

CREATE TRIGGER 发票报销_删除 AFTER DELETE ON 发票报销
BEGIN
    UPDATE 发票报销_数量 SET 数量 = 数量 - 1 WHERE id = 1;
END;
