-- The counter's triggers and their functions. The functions run with the
-- rights of their owner (the administrator's account) and the search_path of
-- their creation (the company's schema, then pg_temp), so that a desk's
-- account needs no right to write the counter and cannot make it lie; none
-- of its own tables can stand in for the counter either. Run under the
-- provisioning transaction's lock, at the first start and again when an
-- earlier store's functions lack those rights.
CREATE OR REPLACE FUNCTION 发票报销_计数增加() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    n bigint := (SELECT count(*) FROM 新增);
BEGIN
    IF n > 0 THEN
        UPDATE 发票报销_数量 SET 数量 = 数量 + n WHERE 槽 = pg_backend_pid() % 64;
    END IF;
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION 发票报销_计数删除() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    n bigint := (SELECT count(*) FROM 删除);
BEGIN
    IF n > 0 THEN
        UPDATE 发票报销_数量 SET 数量 = 数量 - n WHERE 槽 = pg_backend_pid() % 64;
    END IF;
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION 发票报销_计数清空() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    UPDATE 发票报销_数量 SET 数量 = 0 WHERE 数量 <> 0;
    RETURN NULL;
END;
$$;
DROP TRIGGER IF EXISTS 发票报销_增加 ON 发票报销;
DROP TRIGGER IF EXISTS 发票报销_删除 ON 发票报销;
DROP TRIGGER IF EXISTS 发票报销_清空 ON 发票报销;
CREATE TRIGGER 发票报销_增加 AFTER INSERT ON 发票报销 REFERENCING NEW TABLE AS 新增
    FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数增加();
CREATE TRIGGER 发票报销_删除 AFTER DELETE ON 发票报销 REFERENCING OLD TABLE AS 删除
    FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数删除();
CREATE TRIGGER 发票报销_清空 AFTER TRUNCATE ON 发票报销 FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数清空();
