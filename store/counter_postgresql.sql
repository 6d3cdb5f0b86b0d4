-- The number of rows of 发票报销, kept so that counting costs nothing, and
-- without a row that every write of the company passes through: each
-- statement adds the rows it inserted or deleted once, into the slot of its
-- server process, and the count is the sum of the slots. Run inside the
-- provisioning transaction with search_path set to the company's schema and
-- 发票报销 locked against writes, so that the total it starts from is exact.
CREATE TABLE 发票报销_数量 (
    槽 integer PRIMARY KEY CHECK (槽 >= 0 AND 槽 < 64),
    数量 bigint NOT NULL
);
INSERT INTO 发票报销_数量 (槽, 数量) SELECT s, 0 FROM generate_series(0, 63) AS s;
UPDATE 发票报销_数量 SET 数量 = (SELECT count(*) FROM 发票报销) WHERE 槽 = 0;

CREATE OR REPLACE FUNCTION 发票报销_计数增加() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    n bigint := (SELECT count(*) FROM 新增);
BEGIN
    IF n > 0 THEN
        UPDATE 发票报销_数量 SET 数量 = 数量 + n WHERE 槽 = pg_backend_pid() % 64;
    END IF;
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION 发票报销_计数删除() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    n bigint := (SELECT count(*) FROM 删除);
BEGIN
    IF n > 0 THEN
        UPDATE 发票报销_数量 SET 数量 = 数量 - n WHERE 槽 = pg_backend_pid() % 64;
    END IF;
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION 发票报销_计数清空() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE 发票报销_数量 SET 数量 = 0 WHERE 数量 <> 0;
    RETURN NULL;
END;
$$;
CREATE TRIGGER 发票报销_增加 AFTER INSERT ON 发票报销 REFERENCING NEW TABLE AS 新增
    FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数增加();
CREATE TRIGGER 发票报销_删除 AFTER DELETE ON 发票报销 REFERENCING OLD TABLE AS 删除
    FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数删除();
CREATE TRIGGER 发票报销_清空 AFTER TRUNCATE ON 发票报销 FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数清空();
