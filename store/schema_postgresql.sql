-- A company on the server: this schema's one table, one row per reimbursed
-- invoice, with the same value rules as the embedded database. Run inside the
-- provisioning transaction with search_path set to the company's schema.
CREATE TABLE 发票报销 (
    发票代码 varchar(50) NOT NULL,
    发票号码 varchar(50) NOT NULL,
    开票金额 numeric CHECK (开票金额 IS NULL OR (abs(开票金额) < 1e16 AND round(开票金额, 2) = 开票金额)),
    开票日期 varchar(50),
    -- Whole seconds in the stored form; a date that does not exist is refused by the cast.
    报销时间 varchar(19) NOT NULL CHECK (to_char(报销时间::timestamp, 'YYYY-MM-DD HH24:MI:SS') = 报销时间),
    报销人 varchar(50),
    报销方式 integer NOT NULL,
    校验码 varchar(50),
    CONSTRAINT 发票报销_发票 UNIQUE (发票代码, 发票号码)
);
-- The order of the records window's search, which reads its pages through it.
CREATE INDEX 发票报销_报销时间_发票 ON 发票报销 (报销时间, 发票代码, 发票号码);
